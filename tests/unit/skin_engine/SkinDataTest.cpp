// TSkinData's settings as a stored layout gives them, and what the end of loading does with them.
// (Showing the older-skin message and skinning windows need a display: tests/gui.)
#include "platform/skin/SkinData.h"
#include "platform/skin/SkinManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace telvane::skin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A root without an owner. The fixture holds it, and tests find the components loaded under it by
// name.
class TTestRoot : public ui::TComponent {
    TELVANE_COMPONENT(TTestRoot)
    TTestRoot() : TComponent(nullptr) {}
};

// A file that cannot be opened gives an empty result, not an error, so a caller that needs content
// has to check the size.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Writes bytes in the layout's binary form, high digit first: the bytes 5 and 175 become { 05AF }.
std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "{ ";
    for (std::uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s + " }";
}

Bytes StoredSkin() {
    Bytes b = ReadFile(TELVANE_STORED_SKIN);
    // More than eight bytes are needed because one test keeps just the first eight. This is an
    // EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_GT(b.size(), 8u) << TELVANE_STORED_SKIN;
    return b;
}

class SkinDataTest : public ::testing::Test {
protected:
    // The layout reader creates components by class name, so the class has to be registered before
    // the first layout is loaded; once for the suite is enough.
    static void SetUpTestSuite() { ui::RegisterComponentClass<TSkinData>(); }

    // Loads `body` (the settings of one TSkinData) and returns it.
    TSkinData* Load(const std::string& body) {
        // Replacing the root destroys the previous one with its components, so a pointer from an
        // earlier Load must not be used after the next.
        root_ = std::make_unique<TTestRoot>();
        std::string text =
            "object Root: TTestRoot\n  object Skin: TSkinData\n" + body + "  end\nend\n";
        ui::LoadLayoutText(root_.get(), text, "test.layout");
        return dynamic_cast<TSkinData*>(root_->FindComponent("Skin"));
    }

    // The skin manager is the application's.
    std::unique_ptr<ui::TApplication> app_ =
        std::make_unique<ui::TApplication>("example.kestrune.TelvaneTest", "telvane-test");
    // Declared after the application, and so destroyed before it: components go while the
    // application still exists.
    std::unique_ptr<TTestRoot> root_;
};

// The main window's stored object, with the stream the build writes in left empty.
ui::LayoutObject StoredObject(const std::string& stream) {
    std::ifstream in(TELVANE_MAIN_LAYOUT);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto put = [&](const std::string& key, const std::string& value) {
        // Searches from the start after each replacement until the key is gone. The value must
        // therefore not contain its own key, or the loop would not end.
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    };
    put("@TELVANE_SKIN_STREAM@", stream);
    for (const char* k : {"@TELVANE_REPORT_HOST@", "@TELVANE_MAKER_URL@", "@TELVANE_CONTACT_EMAIL@",
                          "@TELVANE_CONTACT_QQ@"})
        put(k, "x");
    ui::LayoutObject form = ui::ReadLayout(text, "Main_Frm.layout");
    for (const ui::LayoutObject& c : form.children)
        if (c.name == "SkinData_Main") return c;
    // The empty object returned after this makes the caller's own checks fail too, instead of
    // passing on nothing.
    ADD_FAILURE() << "no SkinData_Main in the main window's layout";
    return {};
}

TEST_F(SkinDataTest, StoredSettingsOfTheMainWindow) {
    // The object is first checked as parsed data, where the order of the properties is still
    // visible, and then applied to a component.
    ui::LayoutObject obj = StoredObject(Hex(StoredSkin()));
    EXPECT_EQ(obj.className, "TSkinData");
    std::vector<std::string> names;
    for (const auto& p : obj.properties)
        names.push_back(p.name);
    // Active first (only recorded), the stream last.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Active", "DisableTag", "SkinControls", "Options",
                                        "Skin3rd.Strings", "SkinStore", "SkinFormtype", "Version",
                                        "MenuUpdate", "MenuMerge", "SkinStream"}));
    // The skin object is made the sole child of a test root, so the main window's other components
    // need not be registered.
    ui::LayoutObject root{"Root", "TTestRoot", 1, {}, {obj}};
    root_ = std::make_unique<TTestRoot>();
    ui::ApplyLayout(root_.get(), root, "Main_Frm.layout");
    auto* s = dynamic_cast<TSkinData*>(root_->FindComponent("SkinData_Main"));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->SkinLoaded());
    EXPECT_TRUE(s->Active());
    EXPECT_TRUE(s->SkinningOn());
    EXPECT_EQ(s->DisableTag(), 99);
    EXPECT_EQ(SkinControlNames(s->SkinControls()),
              (std::vector<std::string>{"xcMainMenu", "xcPopupMenu", "xcToolbar", "xcControlbar",
                                        "xcProgress", "xcButton", "xcBitBtn", "xcSpeedButton",
                                        "xcPanel", "xcGroupBox", "xcTab"}));
    for (unsigned o = 0; o < xoCount; ++o)
        EXPECT_FALSE(s->HasOption(TSkinOption(o)));
    EXPECT_EQ(s->Skin3rd(), DefaultSkin3rd());
    EXPECT_EQ(s->SkinStore(), "(none)"); // stored "(Good)": a status for designers only
    EXPECT_EQ(s->Version(), "3.02.03.09");
    EXPECT_EQ(s->SkinFormtype(), sfMainform);
    EXPECT_FALSE(s->MenuUpdate());
    EXPECT_FALSE(s->MenuMerge());
    EXPECT_EQ(s->SkinFile(), "");
    ASSERT_NE(SkinManager::Instance(), nullptr);
    EXPECT_EQ(SkinManager::Instance()->MainSkin(), s);
    // This destroys the component as well, so s must not be used from here on.
    root_.reset();
    EXPECT_EQ(SkinManager::Instance(), nullptr) << "the manager goes with the last component";
}

TEST_F(SkinDataTest, WithoutAStoredSkinActiveEndsFalseQuietly) {
    // Three ways to store no skin: a length of zero, a length of -1 (FFFFFFFF as a signed word)
    // whose following bytes are ignored, and no bytes at all. None of them counts as damage, so
    // nothing may be printed.
    for (const char* stream : {"{ 00000000 }", "{ FFFFFFFF 01020304 }", "{ }"}) {
        ::testing::internal::CaptureStderr();
        TSkinData* s = Load(std::string("    Active = True\n    SkinStream = ") + stream + "\n");
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(s->SkinLoaded()) << stream;
        EXPECT_FALSE(s->Active()) << stream;
        EXPECT_EQ(err, "") << stream;
        // The program's own assignment then reads true and skins nothing.
        s->SetActive(true);
        // Active and SkinningOn differ here: the first repeats what was assigned, the second also
        // needs a loaded skin.
        EXPECT_TRUE(s->Active());
        EXPECT_FALSE(s->SkinningOn());
    }
}

TEST_F(SkinDataTest, DamagedSkinSaysWhatOnOneLine) {
    Bytes stored = StoredSkin();
    Bytes truncated(stored.begin(), stored.begin() + 8); // N promises more than there is
    Bytes garbled = stored;
    // The version word stays readable; the member table and contents do not.
    for (size_t i = garbled.size() / 2; i < garbled.size(); ++i)
        garbled[i] = std::uint8_t(garbled[i] ^ 0x5A);
    for (const Bytes& bad : {truncated, garbled}) {
        ::testing::internal::CaptureStderr();
        TSkinData* s = Load("    Active = True\n    SkinStream = " + Hex(bad) + "\n");
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(s->SkinLoaded());
        EXPECT_FALSE(s->Active());
        // Has to stop the test on empty output: size() - 1 would wrap round to npos, which is also
        // what find returns then, and the next check would pass by accident.
        ASSERT_FALSE(err.empty());
        // The first newline must be the last character, which means exactly one line was printed.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_NE(err.find("skin"), std::string::npos) << err;
    }
}

TEST_F(SkinDataTest, ActiveIsOnlyRecordedWhileLoading) {
    // The stream comes after Active: the switch-on waits for the end of loading.
    TSkinData* s =
        Load("    Active = False\n    Active = True\n    SkinStream = " + Hex(StoredSkin()) + "\n");
    // Of two assignments during loading the later one counts, so False followed by True ends
    // switched on.
    EXPECT_TRUE(s->Active());
    EXPECT_TRUE(s->SkinningOn());
    s = Load("    SkinStream = " + Hex(StoredSkin()) + "\n    Active = False\n");
    // The other way round: the stream is still read while Active is False, so the skin is there
    // but not in use.
    EXPECT_TRUE(s->SkinLoaded());
    EXPECT_FALSE(s->Active());
    EXPECT_FALSE(s->SkinningOn());
}

TEST_F(SkinDataTest, SkinControlsNormalisedAtTheEndOfLoading) {
    TSkinData* s = Load("    SkinControls = [xcMenuItem, xcSystemMenu, xcButton]\n");
    // Without xcMainMenu, xcSystemMenu is dropped; with it, as in the next load, xcMenuItem is
    // dropped and xcSystemMenu stays.
    EXPECT_EQ(SkinControlNames(s->SkinControls()),
              (std::vector<std::string>{"xcMenuItem", "xcButton"}));
    s = Load("    SkinControls = [xcMainMenu, xcMenuItem, xcSystemMenu]\n");
    EXPECT_EQ(SkinControlNames(s->SkinControls()),
              (std::vector<std::string>{"xcMainMenu", "xcSystemMenu"}));
    // Only a component that serves the whole application normalises.
    s = Load("    SkinControls = [xcMenuItem, xcSystemMenu]\n    SkinFormtype = sfOnlyThisForm\n");
    EXPECT_EQ(SkinControlNames(s->SkinControls()),
              (std::vector<std::string>{"xcMenuItem", "xcSystemMenu"}));
}

TEST_F(SkinDataTest, WritesToStatusAndVersionAreIgnored) {
    // Values arrive by two ways, from the layout here and through the setters below, and neither
    // may change what is read back.
    TSkinData* s = Load("    SkinStore = '(Good)'\n    Version = '9.9'\n");
    EXPECT_EQ(s->SkinStore(), "(none)");
    EXPECT_EQ(s->Version(), "3.02.03.09");
    s->SetSkinStore("x");
    s->SetVersion("y");
    EXPECT_EQ(s->SkinStore(), "(none)");
    EXPECT_EQ(s->Version(), "3.02.03.09");
}

TEST_F(SkinDataTest, UnknownMembersAreLayoutErrors) {
    // xcCount counts the members; it is not one.
    const std::pair<const char*, const char*> cases[] = {
        {"    SkinControls = [xcMainMenu, xcNothing]\n", "unknown skin control type 'xcNothing'"},
        {"    SkinControls = [xcCount]\n", "unknown skin control type 'xcCount'"},
        {"    Options = [xoNothing]\n", "unknown skin option 'xoNothing'"},
        {"    SkinFormtype = sfEverything\n", "unknown value 'sfEverything'"},
        {"    SkinStream = 'text'\n", "binary value expected"},
        {"    Colour = 1\n", "unknown property of TSkinData"},
    };
    for (const auto& [body, message] : cases) {
        SCOPED_TRACE(body);
        try {
            Load(body);
            // Reached only when Load threw nothing, which would mean that the unknown name was
            // accepted.
            ADD_FAILURE() << "no error";
        } catch (const ui::LayoutError& e) {
            // The faulty setting is the first line of the body, which Load places third in its
            // text.
            EXPECT_EQ(e.line(), 3);
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST_F(SkinDataTest, SkinFileReplacesTheSkinOnlyWhenItReads) {
    Bytes stored = StoredSkin();
    auto dir =
        std::filesystem::temp_directory_path() / ("skin-data-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const Bytes& b) {
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before its path is returned.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return (dir / name).string();
    };
    // A skin file on disk is the stored stream without its four-byte length word.
    std::string good = write("good.skn", Bytes(stored.begin() + 4, stored.end()));
    // Three bytes are too few even for the unpacked size at the start of a skin file.
    std::string bad = write("bad.skn", Bytes{1, 2, 3});

    TSkinData* s = Load("    Active = True\n    SkinFile = '" + good + "'\n");
    EXPECT_TRUE(s->SkinLoaded());
    EXPECT_TRUE(s->Active());
    EXPECT_EQ(s->SkinFile(), good);

    s = Load("    SkinStream = " + Hex(stored) + "\n");
    // Both failing assignments below are compared with this one value, so the second also shows
    // that the first left nothing behind.
    auto before = s->Skin();
    s->SetSkinFile((dir / "missing.skn").string());
    EXPECT_EQ(s->Skin(), before) << "a file that does not exist changes nothing";
    ::testing::internal::CaptureStderr();
    s->SetSkinFile(bad);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s->Skin(), before) << "a file that does not read changes nothing";
    EXPECT_NE(err.find("bad.skn"), std::string::npos) << err;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace telvane::skin

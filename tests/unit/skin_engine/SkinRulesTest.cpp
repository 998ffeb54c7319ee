// The skin component's class list, its control and window rules, and the looks of its buttons.
#include "platform/skin/SkinRules.h"
#include "platform/skin/ButtonLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace telvane::skin {
namespace {

// The cast is needed because std::tolower is undefined for negative values, which a plain char can
// hold.
std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The members the stored layout chooses.
TSkinControlTypes StoredControls() {
    // Leaves out xcEdit, xcStatusBar and xcScrollbar, among others. Several rows below expect no
    // painter for that reason, so adding a member here changes their outcome.
    return {xcMainMenu, xcPopupMenu,   xcToolbar, xcControlbar, xcProgress, xcButton,
            xcBitBtn,   xcSpeedButton, xcPanel,   xcGroupBox,   xcTab};
}

struct LookupCase {
    const char* className;
    // Empty when no line names the class. That is not the same as "nil", which comes from a line
    // that does name it.
    std::optional<std::string> kind;
};

TEST(Skin3rdLookup, BuiltInListByClassName) {
    const LookupCase cases[] = {
        {"TRzBitBtn", "bitbtn"}, // the dialog's buttons, whatever the case
        {"TRZBITBTN", "bitbtn"},
        {"trzbitbtn", "bitbtn"},
        {"TRzBitBtnEx", std::nullopt}, // merely begins with the listed name
        {"TRzBit", std::nullopt},      // a prefix of the listed name
        {"TLMDGroupBox", "groupbox"},  // the earlier of two lines naming it
        {"TLMDGROUPBOX", "groupbox"},
        {"TAdvPageControl", "nil"},
        {"TRzCheckGroup", "checkgroup"}, // kinds compare in lower case
        {"TRzButton", "button"},
        {"TDBCheckboxEh", "checkbox"},
        {"TWWDBCombobox", "combobox"},
        {"TRzLabel", std::nullopt}, // the dialog's labels: no line
        {"TStatusBar", std::nullopt},
        {"TEmbeddedWB", std::nullopt},
        {"", std::nullopt},
    };
    for (const LookupCase& c : cases)
        EXPECT_EQ(Skin3rdLookup(DefaultSkin3rd(), c.className), c.kind) << c.className;
}

TEST(Skin3rdLookup, KindIsTheRestAfterTheFirstEqualsSignCutTo50) {
    // Ten characters over the limit, and in upper case, so one lookup shows both the cut to 50 and
    // the lowering.
    std::string longKind(60, 'K');
    // The first line splits at its first equals sign, which leaves "alpha=beta" as the kind. The
    // later TFirst line is not reached.
    std::vector<std::string> lines = {"TFirst=Alpha=Beta", "TLong=" + longKind, "TFirst=gamma",
                                      "TEmpty="};
    EXPECT_EQ(Skin3rdLookup(lines, "tfirst"), "alpha=beta");
    EXPECT_EQ(Skin3rdLookup(lines, "TLong"), std::string(50, 'k'));
    // A line with nothing after the equals sign is still a match, so the kind is an empty string
    // and not the missing value.
    EXPECT_EQ(Skin3rdLookup(lines, "TEmpty"), "");
    EXPECT_EQ(Skin3rdLookup(lines, "TFirs"), std::nullopt);
}

TEST(Skin3rdList, HasTheKindsInTheirNumbers) {
    const auto& lines = DefaultSkin3rd();
    // The tests of the list fix its length first, since a line's position decides which of two
    // entries for a class is used.
    ASSERT_EQ(lines.size(), 110u);
    std::map<std::string, int> kinds;
    // Lower-cased names, so spellings that differ only in case count as one class, as they do in a
    // lookup.
    std::set<std::string> classes;
    for (const std::string& line : lines) {
        size_t eq = line.find('=');
        // Must stop the test: with npos, eq + 1 would wrap to zero and the whole line would be
        // counted as a kind.
        ASSERT_NE(eq, std::string::npos) << line;
        classes.insert(Lower(line.substr(0, eq)));
        ++kinds[Lower(line.substr(eq + 1))];
    }
    // The counts add up to the 110 lines. Kinds are lowered before counting, so "Radiogroup" and
    // "radiogroup" fall together.
    const std::map<std::string, int> expected = {
        {"combobox", 39},   {"edit", 26},          {"panel", 13},      {"radiogroup", 7},
        {"checkbox", 7},    {"scrollbar", 4},      {"bitbtn", 3},      {"checkgroup", 3},
        {"radiobutton", 3}, {"embedscrollbar", 1}, {"speedbutton", 1}, {"nil", 1},
        {"button", 1},      {"groupbox", 1}};
    // Comparing whole maps also catches a kind that is not expected at all, which checks on single
    // counts would miss.
    EXPECT_EQ(kinds, expected);
    // Four fewer than there are lines, because four classes are named twice: TDBCheckboxEh,
    // TLMDGroupBox, TLMDFontSizeCombobox and TWWDBCombobox.
    EXPECT_EQ(classes.size(), 106u);
}

TEST(Skin3rdList, HasTheLinesAsListed) {
    const auto& lines = DefaultSkin3rd();
    ASSERT_EQ(lines.size(), 110u);
    // The keys count lines from 1, so the index used below is one less. The text is compared
    // exactly, upper and lower case included.
    const std::map<int, std::string> given = {{7, "TAdvPageControl=nil"},
                                              {23, "TRzButton=button"},
                                              {24, "TRzBitbtn=bitbtn"},
                                              {25, "TRzMenuButton=bitbtn"},
                                              {26, "TRzCheckGroup=CheckGroup"},
                                              {27, "TRzRadioGroup=Radiogroup"},
                                              {28, "TRzRadioButton=Radiobutton"},
                                              {29, "TRzCheckBox=Checkbox"},
                                              {30, "TRzButtonEdit=Edit"},
                                              {31, "TRzDBRadioGroup=Radiogroup"},
                                              {32, "TRzDBRadioButton=Radiobutton"},
                                              {39, "TLMDGroupBox=Groupbox"},
                                              {40, "TDBCheckboxEh=Checkbox"},
                                              {41, "TDBCheckboxEh=Checkbox"},
                                              {46, "TLMDGROUPBOX=Panel"},
                                              {61, "TLMDFontSizeCombobox=combobox"},
                                              {62, "TLMDFontSizeCombobox=combobox"},
                                              {89, "TWWDBCombobox=Combobox"},
                                              {91, "TWWDBCombobox=Combobox"}};
    for (const auto& [number, text] : given)
        EXPECT_EQ(lines[size_t(number - 1)], text) << "line " << number;
    const char* combos[] = {"TRzDateTimeEdit",   "TRzColorEdit",   "TRzDateTimePicker",
                            "TRzDBDateTimeEdit", "TRzDbColorEdit", "TRzDBDateTimePicker"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Lower(lines[size_t(32 + i)]), Lower(std::string(combos[i]) + "=combobox"));
    // The class names of all lines, in order.
    const char* names[] = {"TAdvPanelGroup",
                           "TComboboxex",
                           "TRxSpeedButton",
                           "TControlBar",
                           "TTBDock",
                           "TTBToolbar",
                           "TAdvPageControl",
                           "TImageEnMView",
                           "TImageEnView",
                           "TAdvMemo",
                           "TDBAdvMemo",
                           "TcxDBLookupComboBox",
                           "TcxDBComboBox",
                           "TcxDBDateEdit",
                           "TcxDBImageComboBox",
                           "TcxDBCalcEdit",
                           "TcxDBBlobEdit",
                           "TcxDBPopupEdit",
                           "TcxDBFontNameComboBox",
                           "TcxDBShellComboBox",
                           "TRxLookupEdit",
                           "TRxDBLookupCombo",
                           "TRzButton",
                           "TRzBitbtn",
                           "TRzMenuButton",
                           "TRzCheckGroup",
                           "TRzRadioGroup",
                           "TRzRadioButton",
                           "TRzCheckBox",
                           "TRzButtonEdit",
                           "TRzDBRadioGroup",
                           "TRzDBRadioButton",
                           "TRzDateTimeEdit",
                           "TRzColorEdit",
                           "TRzDateTimePicker",
                           "TRzDBDateTimeEdit",
                           "TRzDbColorEdit",
                           "TRzDBDateTimePicker",
                           "TLMDGroupBox",
                           "TDBCheckboxEh",
                           "TDBCheckboxEh",
                           "TLMDCHECKBOX",
                           "TLMDDBCHECKBOX",
                           "TLMDRadiobutton",
                           "TLMDCalculator",
                           "TLMDGROUPBOX",
                           "TLMDSIMPLEPANEL",
                           "TLMDDBCalendar",
                           "TLMDButtonPanel",
                           "TLMDLMDCalculator",
                           "TLMDHeaderPanel",
                           "TLMDTechnicalLine",
                           "TLMDLMDClock",
                           "TLMDTrackbar",
                           "TLMDListCombobox",
                           "TLMDCheckListCombobox",
                           "TLMDHeaderListCombobox",
                           "TLMDImageCombobox",
                           "TLMDColorCombobox",
                           "TLMDFontCombobox",
                           "TLMDFontSizeCombobox",
                           "TLMDFontSizeCombobox",
                           "TLMDPrinterCombobox",
                           "TLMDDriveCombobox",
                           "TLMDCalculatorComboBox",
                           "TLMDTrackBarComboBox",
                           "TLMDCalendarComboBox",
                           "TLMDTreeComboBox",
                           "TLMDRADIOGROUP",
                           "TLMDCheckGroup",
                           "TLMDDBRADIOGROUP",
                           "TLMDDBCheckGroup",
                           "TLMDCalculatorEdit",
                           "TLMDEDIT",
                           "TLMDMASKEDIT",
                           "TLMDBROWSEEDIT",
                           "TLMDEXTSPINEDIT",
                           "TLMDCALENDAREDIT",
                           "TLMDFILEOPENEDIT",
                           "TLMDFILESAVEEDIT",
                           "TLMDCOLOREDIT",
                           "TLMDDBEDIT",
                           "TLMDDBMASKEDIT",
                           "TLMDDBEXTSPINEDIT",
                           "TLMDDBSPINEDIT",
                           "TLMDDBEDITDBLookup",
                           "TLMDEDITDBLookup",
                           "TDBLookupCombobox",
                           "TWWDBCombobox",
                           "TWWDBLookupCombo",
                           "TWWDBCombobox",
                           "TWWKeyCombo",
                           "TWWTempKeyCombo",
                           "TWWDBDateTimePicker",
                           "TWWRADIOGROUP",
                           "TWWDBEDIT",
                           "TcxButton",
                           "TcxDBCheckBox",
                           "TcxDBRadioGroup",
                           "TcxRadioGroup",
                           "TcxCheckBox",
                           "TOVCPICTUREFIELD",
                           "TOVCDBPICTUREFIELD",
                           "TOVCSLIDEREDIT",
                           "TOVCDBSLIDEREDIT",
                           "TOVCSIMPLEFIELD",
                           "TOVCDBSIMPLEFIELD",
                           "TO32DBFLEXEDIT",
                           "TOVCNUMERICFIELD",
                           "TOVCDBNUMERICFIELD"};
    // The loop below runs to a fixed 110 and would read past the array if a name were missing, so
    // a wrong count ends the test here.
    ASSERT_EQ(std::size(names), 110u);
    for (size_t i = 0; i < 110; ++i)
        EXPECT_EQ(lines[i].substr(0, lines[i].find('=')), names[i]) << "line " << i + 1;
}

// The painter and the reason are checked together, because None alone does not tell whether a
// class line ruled the control out or no rule applied.
struct ControlCase {
    const char* what;
    ControlFacts control;
    // Each row owns its list. The settings take only its address, so the table has to outlive the
    // calls.
    std::vector<std::string> skin3rd;
    TSkinControlTypes controls;
    PainterKind painter;
    ControlDecision::Reason reason;
};

TEST(DecideControl, ClassListThenBuiltInRules) {
    using R = ControlDecision::Reason;
    const auto list = DefaultSkin3rd();
    // The braces set the class name and leave the other facts at their defaults; the flags that
    // the built-in rules look at are set one by one below.
    ControlFacts bitBtn{"TRzBitBtn"};
    ControlFacts button{"TButton"};
    button.isPushButton = true;
    ControlFacts statusBar{"TStatusBar"};
    statusBar.isStatusBar = true;
    ControlFacts memo{"TMemo"};
    memo.hasSystemScrollBars = true;
    // Track bars and date pickers get no flag, as the built-in rules know them by class name.
    ControlFacts trackBar{"TTrackBar"};
    ControlFacts picker{"TDateTimePicker"};
    TSkinControlTypes withStatus = StoredControls();
    withStatus.Include(xcStatusBar);
    TSkinControlTypes noButton = StoredControls();
    // Takes away xcButton but keeps xcBitBtn, to show that the "bitbtn" kind asks for xcButton.
    noButton.Exclude(xcButton);
    // The class list is asked first, and a line that names the class settles the matter even when
    // no painter comes of it. The plain button with "TButton=edit" ends with None because xcEdit
    // is not chosen, although the built-in rule would have given it a button painter. The built-in
    // rules get their turn when no line matches; if the member they need is missing, the reason is
    // NoRule.
    const ControlCase cases[] = {
        {"the dialog's buttons", bitBtn, list, StoredControls(), PainterKind::BitButton,
         R::ClassList},
        {"bit buttons need xcButton", bitBtn, list, noButton, PainterKind::None, R::ClassList},
        {"push button by the built-in rule", button, list, StoredControls(), PainterKind::Button,
         R::BuiltIn},
        {"a line whose member is not chosen beats the built-in rule",
         button,
         {"TButton=edit"},
         StoredControls(),
         PainterKind::None,
         R::ClassList},
        {"a nil line beats the built-in rule",
         trackBar,
         {"ttrackbar=nil"},
         StoredControls(),
         PainterKind::None,
         R::ClassList},
        {"an unknown kind leaves it alone",
         button,
         {"TButton=fancy"},
         StoredControls(),
         PainterKind::None,
         R::ClassList},
        {"track bars by upper-cased class name",
         trackBar,
         {},
         StoredControls(),
         PainterKind::TrackBar,
         R::BuiltIn},
        {"date pickers need xcEdit", picker, {}, StoredControls(), PainterKind::None, R::NoRule},
        {"status bars need xcStatusBar", statusBar, list, StoredControls(), PainterKind::None,
         R::NoRule},
        {"status bars with xcStatusBar", statusBar, list, withStatus, PainterKind::StatusBar,
         R::BuiltIn},
        {"system scroll bars need xcScrollbar", memo, list, StoredControls(), PainterKind::None,
         R::NoRule},
        {"container needs no member",
         memo,
         {"TMemo=container"},
         TSkinControlTypes{},
         PainterKind::Container,
         R::ClassList},
        {"checkgroup needs xcPanel",
         memo,
         {"TMemo=checkgroup"},
         StoredControls(),
         PainterKind::CheckGroup,
         R::ClassList},
        {"radiogroup needs xcGroupBox",
         memo,
         {"TMemo=RadioGroup"},
         {xcRadioButton},
         PainterKind::None,
         R::ClassList},
    };
    for (const ControlCase& c : cases) {
        ControlSettings s;
        s.controls = c.controls;
        // The settings hold a pointer into the row and do not own the list.
        s.skin3rd = &c.skin3rd;
        ControlDecision d = DecideControl(c.control, s);
        EXPECT_EQ(d.painter, c.painter) << c.what;
        EXPECT_EQ(d.reason, c.reason) << c.what;
    }
}

TEST(DecideControl, TabNeedsTheSkinsTabImage) {
    std::vector<std::string> list = {"TPageControl=tab"};
    ControlSettings s;
    s.controls = StoredControls();
    s.skin3rd = &list;
    // The class line matches and xcTab is chosen, yet the control stays unpainted until the skin
    // has a tab image.
    EXPECT_EQ(DecideControl({"TPageControl"}, s).painter, PainterKind::None);
    s.skinHasTabImage = true;
    EXPECT_EQ(DecideControl({"TPageControl"}, s).painter, PainterKind::Tab);
}

// A control is passed over when the remainder of its tag divided by 100 equals the disable tag.
// C++ keeps the sign of the dividend: 199 leaves 99 and matches 99, -199 leaves -99 and matches
// -99, but -99 does not match 99.
TEST(DecideControl, DisableTagTruncatesTowardZero) {
    struct Case {
        int tag, disableTag;
        bool skinned;
    };
    const Case cases[] = {
        {0, 99, true},     {99, 99, false}, {199, 99, false},  {-99, 99, true},
        {1099, 99, false}, {98, 99, true},  {-99, -99, false}, {-199, -99, false},
        {99, -99, true},   {5, 5, false},   {105, 5, false},   {-5, 5, true},
    };
    const auto list = DefaultSkin3rd();
    for (const Case& c : cases) {
        // Negated because the table records whether the control is skinned, while the function
        // tells whether it is disabled.
        EXPECT_EQ(!TagDisables(c.tag, c.disableTag), c.skinned) << c.tag << " " << c.disableTag;
        // A class that would get the bit button painter with these settings, so that a missing
        // painter can be put down to the tag.
        ControlFacts f{"TRzBitBtn"};
        f.tag = c.tag;
        ControlSettings s;
        s.disableTag = c.disableTag;
        s.controls = StoredControls();
        s.skin3rd = &list;
        ControlDecision d = DecideControl(f, s);
        EXPECT_EQ(d.painter == PainterKind::BitButton, c.skinned) << c.tag << " " << c.disableTag;
        // The reason is checked for disabled rows alone; the others are decided by the class list.
        if (!c.skinned) {
            EXPECT_EQ(d.reason, ControlDecision::Reason::DisabledByTag);
        }
    }
}

TEST(DecideControl, ControlWithAPainterIsPassedOver) {
    const auto list = DefaultSkin3rd();
    ControlFacts f{"TRzBitBtn"};
    // The control would otherwise qualify through the class list. An existing painter comes before
    // that, so the control does not get a second one.
    f.hasPainter = true;
    ControlSettings s;
    s.controls = StoredControls();
    s.skin3rd = &list;
    EXPECT_EQ(DecideControl(f, s).reason, ControlDecision::Reason::HasPainter);
}

TEST(DecideWindow, PassOverRules) {
    struct Case {
        const char* what;
        WindowFacts window;
        TSkinControlTypes controls;
        // Three answers: empty means the filter has no opinion, true lets the window through and
        // false refuses it. True does not overrule everything: a form with Tag 99 and the
        // application's own window stay passed over.
        std::optional<bool> filter;
        WindowDecision expected;
    };
    // Builds a form that would be skinned, so that each variation below differs from it by the
    // fact it is named after.
    auto form = [](int tag) {
        WindowFacts w{"TForm_MessageBox"};
        w.isProgramForm = true;
        w.formTag = tag;
        return w;
    };
    WindowFacts skinned = form(0);
    skinned.skinned = true;
    WindowFacts child = form(0);
    child.isChild = true;
    // Copied from the child, so isChild is still set. The row shows that being an MDI child
    // outweighs being a child window.
    WindowFacts mdiChild = child;
    mdiChild.isMdiChild = true;
    WindowFacts empty = form(0);
    empty.emptyRect = true;
    WindowFacts app{"TApplication"};
    WindowFacts preview{"TQRStandardPreview"};
    WindowFacts calendar{"SysMonthCal32"};
    WindowFacts report{"TfrDesigner"};
    // The same choice as the stored one plus xcFastReport; the report rows differ by that member
    // and by the filter.
    TSkinControlTypes fast = StoredControls();
    fast.Include(xcFastReport);
    using D = WindowDecision;
    // A form's Tag is compared as a whole, unlike a control's: 99 passes the form over, but 199
    // does not, although a control tagged 199 is disabled by a disable tag of 99. For report
    // previews, calendars and report classes the built-in answer is only a default, and the
    // calendar and report rows show the filter overruling it.
    const Case cases[] = {
        {"a plain form", form(0), StoredControls(), {}, D::Skin},
        {"form Tag 99", form(99), StoredControls(), {}, D::PassOver},
        {"form Tag 199", form(199), StoredControls(), {}, D::Skin},
        {"form Tag -99", form(-99), StoredControls(), {}, D::Skin},
        {"form Tag 99 even when the filter says yes", form(99), StoredControls(), true,
         D::PassOver},
        {"skinned already", skinned, StoredControls(), {}, D::PassOver},
        {"a child window", child, StoredControls(), {}, D::PassOver},
        {"an MDI child", mdiChild, StoredControls(), {}, D::Skin},
        {"an empty rectangle", empty, StoredControls(), {}, D::PassOver},
        {"the application's window", app, StoredControls(), true, D::PassOver},
        {"report preview", preview, StoredControls(), {}, D::PassOver},
        {"calendar", calendar, StoredControls(), {}, D::PassOver},
        {"calendar let through by the filter", calendar, StoredControls(), true, D::Skin},
        {"report classes without xcFastReport", report, StoredControls(), {}, D::Skin},
        {"report classes with xcFastReport", report, fast, {}, D::PassOver},
        {"report classes: the filter decides", report, fast, true, D::Skin},
        {"the filter refuses", form(0), StoredControls(), false, D::PassOver},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideWindow(c.window, c.controls, c.filter), c.expected) << c.what;
}

TEST(SkinControls, NormalisationAtTheEndOfLoading) {
    // Holds both candidates for removal. With xcMainMenu present xcMenuItem goes; in the next set,
    // without it, xcSystemMenu goes. Unrelated members such as xcButton stay.
    TSkinControlTypes withMain = {xcMainMenu, xcMenuItem, xcSystemMenu, xcButton};
    EXPECT_EQ(NormaliseSkinControls(withMain),
              (TSkinControlTypes{xcMainMenu, xcSystemMenu, xcButton}));
    TSkinControlTypes withoutMain = {xcMenuItem, xcSystemMenu, xcButton};
    EXPECT_EQ(NormaliseSkinControls(withoutMain), (TSkinControlTypes{xcMenuItem, xcButton}));
    // Sets that already follow the rule come back unchanged, and so does an empty set.
    EXPECT_EQ(NormaliseSkinControls(StoredControls()), StoredControls());
    EXPECT_EQ(NormaliseSkinControls(DefaultSkinControls()), DefaultSkinControls());
    EXPECT_EQ(NormaliseSkinControls({}), TSkinControlTypes{});
}

TEST(SkinControls, NamesRoundTripInDeclaredOrder) {
    std::vector<std::string> names = SkinControlNames(TSkinControlTypes::All());
    // Must hold before the names are indexed by member number in the loop below.
    ASSERT_EQ(names.size(), size_t(xcCount));
    EXPECT_EQ(names.front(), "xcMainMenu");
    EXPECT_EQ(names.back(), "xcFastReport");
    // The position of a name is the value of its enumerator, so reordering the members without the
    // names would fail here.
    for (unsigned i = 0; i < xcCount; ++i)
        EXPECT_EQ(SkinControlFromName(names[i]), TSkinControlType(i));
    // Member names are case-sensitive, unlike the class names in the list.
    EXPECT_EQ(SkinControlFromName("xcmainmenu"), std::nullopt);
    // The defaults leave out xcMenuItem, which normalisation would drop beside xcMainMenu, and
    // xcFastReport, which would keep report windows from being skinned.
    EXPECT_FALSE(DefaultSkinControls().Has(xcMenuItem));
    EXPECT_FALSE(DefaultSkinControls().Has(xcFastReport));
    EXPECT_TRUE(DefaultSkinControls().Has(xcStatusBar));
}

TEST(ButtonLook, ChosenInOrder) {
    struct Case {
        ButtonState s;
        ButtonLook look;
    };
    // The first state that applies wins, in the order disabled, pressed, hot or focused, default.
    // The second row has all five flags set and is still Pressed; the first differs from it just
    // in not being enabled.
    const Case cases[] = {
        {{false, true, true, true, true}, ButtonLook::Disabled},
        {{true, true, true, true, true}, ButtonLook::Pressed},
        {{true, false, true, false, true}, ButtonLook::Hot},
        {{true, false, false, true, true}, ButtonLook::Hot}, // focus counts as hot
        {{true, false, false, false, true}, ButtonLook::Default},
        {{true, false, false, false, false}, ButtonLook::Normal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseButtonLook(c.s), c.look) << ButtonLookName(c.look);
}

TEST(ButtonLook, SkinCellAndGlyphCell) {
    // The skin image has five cells in the same order in which the looks are chosen, with Normal
    // last. Glyph images are ordered differently, as the checks with four cells show.
    EXPECT_EQ(PushButtonCell(ButtonLook::Disabled), 0);
    EXPECT_EQ(PushButtonCell(ButtonLook::Pressed), 1);
    EXPECT_EQ(PushButtonCell(ButtonLook::Hot), 2);
    EXPECT_EQ(PushButtonCell(ButtonLook::Default), 3);
    EXPECT_EQ(PushButtonCell(ButtonLook::Normal), 4);
    // Two cells (the dialog's images): always the first, greyed by the painter when disabled.
    for (ButtonLook l : {ButtonLook::Disabled, ButtonLook::Pressed, ButtonLook::Hot,
                         ButtonLook::Default, ButtonLook::Normal})
        EXPECT_EQ(GlyphCell(2, l), 0);
    // With four cells the disabled glyph is cell 1 and the pressed one cell 2, while a hot button
    // keeps cell 0. The skin cell number must therefore not be reused for the glyph.
    EXPECT_EQ(GlyphCell(4, ButtonLook::Disabled), 1);
    EXPECT_EQ(GlyphCell(4, ButtonLook::Pressed), 2);
    EXPECT_EQ(GlyphCell(4, ButtonLook::Hot), 0);
}

TEST(ButtonLook, CaptionBreaksAtDoubleBars) {
    EXPECT_EQ(CaptionLines("a||b"), (std::vector<std::string>{"a", "b"}));
    // A single bar is ordinary text and stays in the caption.
    EXPECT_EQ(CaptionLines("a|b"), (std::vector<std::string>{"a|b"}));
    // The scan goes from left to right: the first two bars end an empty line, and the third is
    // left over as the text of the next.
    EXPECT_EQ(CaptionLines("|||"), (std::vector<std::string>{"", "|"}));
    // An empty caption still gives one line, so callers do not get an empty list for it.
    EXPECT_EQ(CaptionLines(""), (std::vector<std::string>{""}));
}

TEST(CaptionButtons, ByBorderStyleAndIcons) {
    // The style is passed as a plain number, so these constants must keep the values that
    // CaptionButtonsFor works with.
    constexpr int bsNone = 0, bsSingle = 1, bsSizeable = 2, bsDialog = 3, bsToolWindow = 4;
    // The icons are single bits and are combined with |, so the three together make 7.
    constexpr unsigned sys = 1, min = 2, max = 4;
    struct Case {
        int style;
        unsigned icons;
        CaptionButtons shown; // close, maximize, minimize
    };
    // No button appears without the system icon: the sizeable window with just min and max shows
    // none. Given that icon, the dialog and the tool window show close alone, the single border
    // adds minimise, and only the sizeable border adds maximise. A window without a border shows
    // nothing, whatever its icons.
    const Case cases[] = {
        {bsSizeable, sys | min | max, {true, true, true}}, // the main window
        {bsDialog, 0, {false, false, false}},              // the dialog
        {bsDialog, sys | min | max, {true, false, false}},
        {bsSizeable, min | max, {false, false, false}},
        {bsSingle, sys | min | max, {true, false, true}},
        {bsSizeable, sys | min, {true, false, true}},
        {bsToolWindow, sys, {true, false, false}},
        {bsNone, sys | min | max, {false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptionButtonsFor(c.style, c.icons), c.shown) << c.style << "/" << c.icons;
        // CanMaximize has to agree with the button shown, or a window could be maximised without
        // having the button for it.
        EXPECT_EQ(CanMaximize(c.style, c.icons), c.shown.maximize) << c.style << "/" << c.icons;
    }
}

} // namespace
} // namespace telvane::skin

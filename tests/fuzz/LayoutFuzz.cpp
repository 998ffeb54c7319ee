// libFuzzer target: the stored-layout reader on any text, and applying what it reads to a tree of
// display-less components.
#include "platform/ui/Component.h"
#include "platform/ui/LayoutReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace telvane::ui;

namespace {

class TFuzzComponent : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TFuzzComponent"; }
    bool SetProperty(const std::string& name, const LayoutValue& v, LoadContext& ctx) override {
        if (name == "Count")
            ctx.Int(v);
        else if (name == "Text")
            ctx.String(v);
        else if (name == "Flag")
            ctx.Bool(v);
        else if (name == "Kind")
            ctx.Enum(v, {"kA", "kB"});
        else if (name == "Items")
            ctx.StringList(v);
        else if (name == "Data")
            ctx.Binary(v);
        else if (name == "Set")
            ctx.Set(v);
        else if (name == "OnEvent")
            ctx.HandlerOf<TNotifyEvent>(v);
        else
            return TComponent::SetProperty(name, v, ctx);
        return true;
    }
};

class TFuzzRoot : public TFuzzComponent {
public:
    TFuzzRoot() : TFuzzComponent(nullptr) {
        RegisterHandler("Handler", TNotifyEvent([](TObject*) {}));
    }
    const char* ClassName() const override { return "TFuzzRoot"; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool registered = [] {
        RegisterComponentClass<TFuzzComponent>("TFuzzComponent");
        return true;
    }();
    (void)registered;
    TFuzzRoot root;
    try {
        LoadLayoutText(&root, std::string_view(reinterpret_cast<const char*>(data), size),
                       "fuzz.layout");
    } catch (const LayoutError&) {
    }
    return 0;
}

// libFuzzer target: the stored-layout reader on any text, and applying what it reads to a tree of
// display-less components.
#include "platform/ui/Component.h"
#include "platform/ui/LayoutReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace telvane::ui;

namespace {

// These two members are the only identifiers the Kind and Kinds entries can match, so an input can
// reach both a known and an unknown value.
TELVANE_STORED_ENUM(TFuzzKind, kA, kB)

class TFuzzComponent : public TComponent {
    TELVANE_COMPONENT(TFuzzComponent)
    using TComponent::TComponent;
    // The entries name no member of this class, since all of them take Ignore as their target, so
    // a kind of value can be added without a field to hold it.
    static const PropertyTable<TComponent>& Properties() {
        using P = Property<TFuzzComponent>;
        static const PropertyTable<TComponent> table(TComponent::Properties(),
                                                     {
                                                         P::Int("Count", Ignore),
                                                         P::String("Text", Ignore),
                                                         P::Bool("Flag", Ignore),
                                                         P::Enum<TFuzzKind>("Kind", Ignore),
                                                         P::Set<TFuzzKind>("Kinds", "kind", Ignore),
                                                         P::StringList("Items", Ignore),
                                                         P::Binary("Data", Ignore),
                                                         P::Value("Set", &LoadContext::Set, Ignore),
                                                         P::Event<TNotifyEvent>("OnEvent", Ignore),
                                                     });
        return table;
    }
};

class TFuzzRoot : public TFuzzComponent {
    TELVANE_COMPONENT(TFuzzRoot)
    TFuzzRoot() : TFuzzComponent(nullptr) {
        // An input can bind OnEvent by the name Handler; without this registration there would be
        // no name to find.
        RegisterHandler("Handler", TNotifyEvent([](TObject*) {}));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The fuzzer calls this function many times in one process, and the static initialiser
    // registers the class on the first call only.
    static bool registered = [] {
        RegisterComponentClass<TFuzzComponent>();
        return true;
    }();
    (void)registered;
    // A new root for each input keeps the components made by one input from colliding with names
    // in the next.
    TFuzzRoot root;
    try {
        // The input has no terminating zero, so its length travels in the view. Only LayoutError
        // is an accepted outcome of bad text; another exception leaves the function and stops the
        // fuzzer.
        LoadLayoutText(&root, std::string_view(reinterpret_cast<const char*>(data), size),
                       "fuzz.layout");
    } catch (const LayoutError&) {
    }
    return 0;
}

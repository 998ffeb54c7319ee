// Components with owners and names, read from stored layouts; the event types of their handlers.
#pragma once

#include "LayoutTree.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace telvane::ui {

class TComponent;
using TObject = TComponent;

enum TShiftStateFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using Handler = std::variant<TNotifyEvent, TCloseQueryEvent, TKeyEvent>;

class LoadContext;

class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    virtual const char* ClassName() const = 0;
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    TComponent* FindComponent(const std::string& name) const;

    int Tag = 0;

    // True while the component's stored layout is being read.
    bool Loading() const { return loading_; }

    // Sets one stored property. Returns false when the class has no property of that name; throws
    // (through ctx) when the value is not acceptable.
    virtual bool SetProperty(const std::string& name, const LayoutValue& value, LoadContext& ctx);
    // Told once the whole layout that holds the component has been read.
    virtual void Loaded() { loading_ = false; }

    // Handlers that the layout can attach by name (a form's own methods).
    void RegisterHandler(const std::string& name, Handler handler) {
        handlers_[name] = std::move(handler);
    }
    const Handler* FindHandler(const std::string& name) const;

    // Called once for every component a layout reader creates or fills, before its properties.
    void BeginLoading() { loading_ = true; }
    // The component that encloses this one in the layout; controls take it as their parent.
    virtual void SetParentComponent(TComponent* /*parent*/) {}

private:
    friend class LoadContext;
    std::string name_;
    TComponent* owner_;
    std::vector<TComponent*> components_;
    std::map<std::string, Handler> handlers_;
    bool loading_ = false;
};

// The class of components that a layout may name.
using ComponentFactory = std::function<TComponent*(TComponent* owner)>;
void RegisterComponentClass(const std::string& className, ComponentFactory factory);
template <class T> void RegisterComponentClass(const char* className) {
    RegisterComponentClass(className,
                           [](TComponent* owner) -> TComponent* { return new T(owner); });
}

// State while one stored layout is applied to its root component.
class LoadContext {
public:
    LoadContext(TComponent* root, std::string layoutName)
        : root_(root), layout_(std::move(layoutName)) {}

    TComponent* Root() const { return root_; }
    const std::string& LayoutName() const { return layout_; }

    [[noreturn]] void Fail(const std::string& what) const;

    // Value conversions that fail with a message naming the property.
    std::int64_t Integer(const LayoutValue& v) const;
    int Int(const LayoutValue& v) const;
    bool Bool(const LayoutValue& v) const;
    const std::string& String(const LayoutValue& v) const;
    const std::string& Identifier(const LayoutValue& v) const;
    const std::vector<std::string>& Set(const LayoutValue& v) const;
    const std::vector<std::string>& StringList(const LayoutValue& v) const;
    const std::vector<std::uint8_t>& Binary(const LayoutValue& v) const;
    // An identifier out of a list of names: returns its index.
    int Enum(const LayoutValue& v, std::initializer_list<const char*> names) const;

    // A handler of the root form, by name, of the event type the property expects.
    template <class E> E HandlerOf(const LayoutValue& v) const {
        const Handler* h = FindRootHandler(Identifier(v));
        if (const E* e = h ? std::get_if<E>(h) : nullptr) return *e;
        Fail("no handler '" + v.text + "' of the right kind on " + root_->Name());
    }

    void SetPosition(int line, const std::string& property) {
        line_ = line;
        property_ = property;
    }

private:
    const Handler* FindRootHandler(const std::string& name) const;
    TComponent* root_;
    std::string layout_;
    int line_ = 0;
    std::string property_;
};

// Applies a layout tree to its root component: creates the children in stored order (owned by the
// root, parented by the enclosing control), sets properties in stored order, then tells every
// component that loading has ended (root first, then the others in creation order).
void ApplyLayout(TComponent* root, const LayoutObject& tree, const std::string& layoutName);

// Reads a layout text and applies it to root. Throws LayoutError on any fault.
void LoadLayoutText(TComponent* root, std::string_view text, const std::string& layoutName);

// A hook that may rewrite a layout tree before it is applied (test builds only).
using LayoutRewriter = void (*)(LayoutObject& tree, const std::string& layoutName);
void SetLayoutRewriter(LayoutRewriter rewriter);

} // namespace telvane::ui

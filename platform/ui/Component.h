// Components with owners and names, read from stored layouts; the event types of their handlers;
// the tables of stored properties that the layout reader sets.
#pragma once

#include "LayoutTree.h"
#include "StoredEnum.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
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
template <class Root> class PropertyTable;

// First in the body of every concrete component class (what follows it is public): the class's
// name, written once, as the layouts and the registry know it, and its table of stored properties
// (the nearest Properties() up the class chain, so a class that adds none has its base's).
#define TELVANE_COMPONENT(Class)                                                                   \
public:                                                                                            \
    static constexpr const char* kClassName = #Class;                                              \
    const char* ClassName() const override {                                                       \
        return kClassName;                                                                         \
    }                                                                                              \
    const ::telvane::ui::PropertyTable<::telvane::ui::TComponent>& StoredProperties()              \
        const override {                                                                           \
        return Properties();                                                                       \
    }

class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    virtual const char* ClassName() const = 0;
    // The table of the object's own class (TELVANE_COMPONENT gives both).
    virtual const PropertyTable<TComponent>& StoredProperties() const = 0;
    // This class's stored properties; each class with more has its own, chained to its base's.
    static const PropertyTable<TComponent>& Properties();
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    TComponent* FindComponent(const std::string& name) const;

    int Tag = 0;

    // True while the component's stored layout is being read.
    bool Loading() const { return loading_; }

    // Sets one stored property, as the class's table says. Returns false when the class has no
    // property of that name; throws (through ctx) when the value is not acceptable.
    bool SetProperty(const std::string& name, const LayoutValue& value, LoadContext& ctx);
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
template <class T> void RegisterComponentClass() {
    RegisterComponentClass(T::kClassName,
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
    // A member of a stored enum (StoredEnum.h), by name.
    template <class E> E Enum(const LayoutValue& v) const {
        const std::string& id = Identifier(v);
        if (std::optional<E> e = StoredValue<E>(id)) return *e;
        Fail("unknown value '" + id + "'");
    }
    // A set of members of a stored enum; `what` names a member in the error ("border icon").
    template <class E> std::vector<E> EnumSet(const LayoutValue& v, const char* what) const {
        std::vector<E> members;
        for (const std::string& s : Set(v)) {
            std::optional<E> e = StoredValue<E>(s);
            if (!e) FailUnknownMember(what, s);
            members.push_back(*e);
        }
        return members;
    }
    // A set of names out of `known`.
    std::set<std::string> NameSet(const LayoutValue& v, const std::set<std::string>& known,
                                  const char* what) const;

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
    [[noreturn]] void FailUnknownMember(const char* what, const std::string& name) const;
    const Handler* FindRootHandler(const std::string& name) const;
    TComponent* root_;
    std::string layout_;
    int line_ = 0;
    std::string property_;
};

// One stored property of a class: its name and how its value is converted and set. A name that
// ends in '.' takes every property under it ("Font." takes "Font.Name", ...).
template <class Root> struct PropertyEntry {
    std::string_view name;
    // Returns false when the rest of the name (under a '.' entry) is not a property.
    std::function<bool(Root& obj, std::string_view rest, const LayoutValue& v, LoadContext& ctx)>
        set;
};

// A class's stored properties, chained to its base class's: a name is looked up in the class's
// own entries first (so that a class can take over one of its base's), then up the chain.
template <class Root> class PropertyTable {
public:
    using Entry = PropertyEntry<Root>;
    PropertyTable(std::initializer_list<Entry> entries) : entries_(entries) {}
    PropertyTable(const PropertyTable& base, std::initializer_list<Entry> entries)
        : base_(&base), entries_(entries) {}
    PropertyTable(const PropertyTable&) = delete;
    PropertyTable& operator=(const PropertyTable&) = delete;

    // Sets `name` on obj; false when no table of the chain has it.
    bool Set(Root& obj, std::string_view name, const LayoutValue& v, LoadContext& ctx) const {
        for (const PropertyTable* t = this; t; t = t->base_)
            for (const Entry& e : t->entries_)
                if (e.name.ends_with('.') ? name.starts_with(e.name) : name == e.name)
                    return e.set(obj, name.substr(e.name.size()), v, ctx);
        return false;
    }

private:
    const PropertyTable* base_ = nullptr;
    std::vector<Entry> entries_;
};

// A setter that reads the value and keeps nothing (values stored by the designer that have no
// meaning here).
inline constexpr struct IgnoreValue {
    template <class... A> void operator()(A&&...) const {}
} Ignore;

// The entries of class T's table, one maker per value type. A setter is a data member of T, a
// member function of T taking the value, or a callable (T&, value) or (T&, value, LoadContext&)
// (to check the value further and fail through the context). The value is converted first, so a
// wrong value sets nothing; conversion errors name the property.
template <class T> class Property {
public:
    using Root = std::conditional_t<std::is_base_of_v<TComponent, T>, TComponent, T>;
    using Entry = PropertyEntry<Root>;

    // A value read by `read`: a conversion of LoadContext or a function (value, context).
    template <class Read, class F> static Entry Value(std::string_view name, Read read, F set) {
        return {name,
                [read, set](Root& obj, std::string_view, const LayoutValue& v, LoadContext& ctx) {
                    if constexpr (std::is_member_function_pointer_v<Read>)
                        Assign(static_cast<T&>(obj), set, (ctx.*read)(v), ctx);
                    else
                        Assign(static_cast<T&>(obj), set, read(v, ctx), ctx);
                    return true;
                }};
    }
    template <class F> static Entry Int(std::string_view name, F set) {
        return Value(name, &LoadContext::Int, set);
    }
    template <class F> static Entry Integer(std::string_view name, F set) {
        return Value(name, &LoadContext::Integer, set);
    }
    template <class F> static Entry Bool(std::string_view name, F set) {
        return Value(name, &LoadContext::Bool, set);
    }
    template <class F> static Entry String(std::string_view name, F set) {
        return Value(name, &LoadContext::String, set);
    }
    template <class F> static Entry StringList(std::string_view name, F set) {
        return Value(name, &LoadContext::StringList, set);
    }
    template <class F> static Entry Binary(std::string_view name, F set) {
        return Value(name, &LoadContext::Binary, set);
    }
    template <class E, class F> static Entry Enum(std::string_view name, F set) {
        return Value(name, &LoadContext::Enum<E>, set);
    }
    // The setter takes the members as a std::vector<E>.
    template <class E, class F> static Entry Set(std::string_view name, const char* what, F set) {
        return Value(
            name,
            [what](const LayoutValue& v, LoadContext& ctx) { return ctx.EnumSet<E>(v, what); },
            set);
    }
    // A set of names out of `known` (which must outlive the table); the setter takes a
    // std::set<std::string>.
    template <class F>
    static Entry NameSet(std::string_view name, const std::set<std::string>& known,
                         const char* what, F set) {
        return Value(
            name,
            [&known, what](const LayoutValue& v, LoadContext& ctx) {
                return ctx.NameSet(v, known, what);
            },
            set);
    }
    // A handler of the root form, of event type E.
    template <class E, class F> static Entry Event(std::string_view name, F set) {
        return Value(name, &LoadContext::HandlerOf<E>, set);
    }
    // Every property under `prefix` (ending in '.'), as the table of Part says: the part is taken
    // from the object with `get`, changed, and handed to `set`.
    template <class Part, class Get, class F>
    static Entry Nested(std::string_view prefix, const PropertyTable<Part>& table, Get get, F set) {
        return {prefix, [&table, get, set](Root& obj, std::string_view rest, const LayoutValue& v,
                                           LoadContext& ctx) {
                    T& o = static_cast<T&>(obj);
                    Part part = std::invoke(get, o);
                    if (!table.Set(part, rest, v, ctx)) return false;
                    Assign(o, set, std::move(part), ctx);
                    return true;
                }};
    }
    // Every property under `prefix` (ending in '.'), unconverted: set(T&, rest of the name, value).
    template <class F> static Entry Under(std::string_view prefix, F set) {
        return {prefix,
                [set](Root& obj, std::string_view rest, const LayoutValue& v, LoadContext&) {
                    std::invoke(set, static_cast<T&>(obj), rest, v);
                    return true;
                }};
    }
    // A collection: each item made by `make` (a pointer to a new Item) and its properties set as
    // Item's table says; the setter takes the items in a std::vector. `what` names the items
    // ("panels"), `item` one of them ("a status panel").
    template <class Item, class Make, class F>
    static Entry Collection(std::string_view name, const char* what, const char* item, Make make,
                            F set) {
        return {name, [name, what, item, make, set](Root& obj, std::string_view,
                                                    const LayoutValue& v, LoadContext& ctx) {
                    T& o = static_cast<T&>(obj);
                    if (v.kind != LayoutValue::Kind::Collection)
                        ctx.Fail(std::string("collection of ") + what + " expected");
                    std::vector<decltype(make(o))> items;
                    for (const std::vector<LayoutProperty>& props : v.collection) {
                        auto made = make(o);
                        for (const LayoutProperty& p : props) {
                            ctx.SetPosition(p.line, std::string(name) + "." + p.name);
                            if (!Item::Properties().Set(*made, p.name, p.value, ctx))
                                ctx.Fail(std::string("unknown property of ") + item);
                        }
                        items.push_back(std::move(made));
                    }
                    Assign(o, set, std::move(items), ctx);
                    return true;
                }};
    }

private:
    template <class F, class V>
    static void Assign(T& obj, const F& set, V&& value, LoadContext& ctx) {
        if constexpr (std::is_member_object_pointer_v<F>)
            obj.*set = std::forward<V>(value);
        else if constexpr (std::is_invocable_v<const F&, T&, V&&, LoadContext&>)
            std::invoke(set, obj, std::forward<V>(value), ctx);
        else
            std::invoke(set, obj, std::forward<V>(value));
    }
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

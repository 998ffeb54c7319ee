/*
 * Turns a stored layout into live components. The text is parsed into a tree, optionally altered
 * by the installed rewriter, then walked depth first: factories looked up by class name create the
 * components, and each class's property table converts and sets the values. A LoadContext travels
 * along and carries the current line and property, so a failed conversion can say where it
 * happened. A class has to be registered before a layout naming it is applied.
 */
#include "Component.h"

#include "LayoutReader.h"

#include <algorithm>
#include <unordered_map>

namespace telvane::ui {

namespace {
// Built on the first call, so registrations made during static initialization find a constructed
// map.
std::unordered_map<std::string, ComponentFactory>& Registry() {
    static std::unordered_map<std::string, ComponentFactory> registry;
    return registry;
}
LayoutRewriter g_rewriter = nullptr;
} // namespace

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

// The derived parts of this object are already gone here, so a child's destructor can use its
// owner only as a plain TComponent.
TComponent::~TComponent() {
    // Owned components go first, the last created first.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // Unlinked before the delete, so the child's destructor does not search a list it has
        // already left.
        c->owner_ = nullptr;
        delete c;
    }
    // A component deleted ahead of its owner leaves the list, or the owner would delete it again.
    if (owner_) {
        auto& v = owner_->components_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

// Looks at directly owned components only. That still finds nested controls of a layout, since the
// root owns them all.
TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* c : components_)
        if (c->name_ == name) return c;
    return nullptr;
}

const PropertyTable<TComponent>& TComponent::Properties() {
    static const PropertyTable<TComponent> table{
        Property<TComponent>::Int("Tag", &TComponent::Tag),
    };
    return table;
}

bool TComponent::SetProperty(const std::string& name, const LayoutValue& value, LoadContext& ctx) {
    return StoredProperties().Set(*this, name, value, ctx);
}

const Handler* TComponent::FindHandler(const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

// Registering a name again replaces its factory.
void RegisterComponentClass(const std::string& className, ComponentFactory factory) {
    Registry()[className] = std::move(factory);
}

void LoadContext::Fail(const std::string& what) const {
    throw LayoutError(layout_, line_, property_, what);
}

std::int64_t LoadContext::Integer(const LayoutValue& v) const {
    if (v.kind != LayoutValue::Kind::Integer) Fail("integer expected");
    return v.integer;
}

int LoadContext::Int(const LayoutValue& v) const {
    std::int64_t i = Integer(v);
    // Checked before narrowing: 2147483648 fails here instead of changing value in the cast.
    if (i < INT32_MIN || i > INT32_MAX) Fail("integer out of range");
    return int(i);
}

bool LoadContext::Bool(const LayoutValue& v) const {
    if (v.IsIdent("True")) return true;
    if (v.IsIdent("False")) return false;
    Fail("True or False expected");
}

const std::string& LoadContext::String(const LayoutValue& v) const {
    if (v.kind != LayoutValue::Kind::String) Fail("string expected");
    return v.text;
}

const std::string& LoadContext::Identifier(const LayoutValue& v) const {
    if (v.kind != LayoutValue::Kind::Identifier) Fail("identifier expected");
    return v.text;
}

const std::vector<std::string>& LoadContext::Set(const LayoutValue& v) const {
    if (v.kind != LayoutValue::Kind::Set) Fail("set expected");
    return v.items;
}

const std::vector<std::string>& LoadContext::StringList(const LayoutValue& v) const {
    if (v.kind != LayoutValue::Kind::StringList) Fail("list of strings expected");
    return v.items;
}

const std::vector<std::uint8_t>& LoadContext::Binary(const LayoutValue& v) const {
    if (v.kind != LayoutValue::Kind::Binary) Fail("binary value expected");
    return v.bytes;
}

std::set<std::string> LoadContext::NameSet(const LayoutValue& v, const std::set<std::string>& known,
                                           const char* what) const {
    // Repeated names collapse into one, and an empty set is accepted.
    std::set<std::string> names;
    for (const std::string& s : Set(v)) {
        if (!known.count(s)) FailUnknownMember(what, s);
        names.insert(s);
    }
    return names;
}

void LoadContext::FailUnknownMember(const char* what, const std::string& name) const {
    Fail(std::string("unknown ") + what + " '" + name + "'");
}

const Handler* LoadContext::FindRootHandler(const std::string& name) const {
    return root_->FindHandler(name);
}

namespace {

void ApplyProperties(TComponent* c, const std::vector<LayoutProperty>& props, LoadContext& ctx) {
    for (const LayoutProperty& p : props) {
        // Set before the conversion, because Fail reports whatever position was stored last.
        ctx.SetPosition(p.line, p.name);
        if (!c->SetProperty(p.name, p.value, ctx))
            ctx.Fail("unknown property of " + std::string(c->ClassName()));
    }
}

void ReadChildren(TComponent* root, TComponent* parent, const LayoutObject& obj, LoadContext& ctx,
                  std::vector<TComponent*>& created) {
    for (const LayoutObject& child : obj.children) {
        ctx.SetPosition(child.line, "");
        auto it = Registry().find(child.className);
        if (it == Registry().end())
            ctx.Fail("unknown class '" + child.className + "' of '" + child.name + "'");
        // Names are unique across the whole layout, not per parent: a Button1 in each of two
        // panels fails at the second.
        if (root->FindComponent(child.name))
            ctx.Fail("a component named '" + child.name + "' exists already");
        TComponent* c = it->second(root);
        c->SetName(child.name);
        c->BeginLoading();
        created.push_back(c);
        // Parented before its properties are set, so setters can already rely on the parent.
        c->SetParentComponent(parent);
        ApplyProperties(c, child.properties, ctx);
        ReadChildren(root, c, child, ctx, created);
    }
}

} // namespace

// A failure midway undoes nothing: components created so far stay owned by the root, and Loaded is
// not called.
void ApplyLayout(TComponent* root, const LayoutObject& tree, const std::string& layoutName) {
    LoadContext ctx(root, layoutName);
    ctx.SetPosition(tree.line, "");
    if (tree.className != root->ClassName())
        ctx.Fail("the layout describes a " + tree.className + ", not a " + root->ClassName());
    root->SetName(tree.name);
    root->BeginLoading();
    ApplyProperties(root, tree.properties, ctx);
    std::vector<TComponent*> created;
    ReadChildren(root, root, tree, ctx, created);
    // Held back until the whole tree exists. With A holding B, followed by C, the order is root,
    // A, B, C.
    root->Loaded();
    for (TComponent* c : created)
        c->Loaded();
}

void LoadLayoutText(TComponent* root, std::string_view text, const std::string& layoutName) {
    // The tree dies on return, so setters must copy what they keep.
    LayoutObject tree = ReadLayout(text, layoutName);
    if (g_rewriter) g_rewriter(tree, layoutName);
    ApplyLayout(root, tree, layoutName);
}

void SetLayoutRewriter(LayoutRewriter rewriter) {
    g_rewriter = rewriter;
}

} // namespace telvane::ui

/*
 * Connects a web view's text input to GTK's input methods, giving the module the top-level window
 * as its client window instead of the view's own. Keys, focus, caret position and surrounding text
 * arrive through the class functions and go to an inner GTK multicontext; its signals travel the
 * other way, re-emitted under the names WebKit listens for. Alongside, the key filter infers
 * whether an XIM composition is open, which ComposesOutOfSight reports. UseTopLevelImContext
 * builds the context and hands it to the view, which then owns it.
 */
#include "ViewImContext.h"

#include "platform/ui/GObjectPtr.h"

#include <string>

namespace telvane::browser {

namespace {

// GObject allocates this as raw zeroed memory and runs no C++ constructors, so the string is built
// in tv_im_context_init and destroyed in Finalize. The parent must stay the first member for the
// casts to hold.
struct TvImContext {
    WebKitInputMethodContext parent;
    GtkIMContext* im;
    GtkWidget* view;   // weak: the view owns this context
    GdkWindow* client; // the top-level window given to the module, or null
    // The last text WebKit reported around the caret, kept so that OnRetrieveSurrounding can
    // answer at any time.
    std::string surrounding;
    guint cursor;
    // XIM draws its composition in the server's window and tells the client nothing of it;
    // what the server did with the keys says whether one is open.
    bool ximComposing;
    bool lastTaken;   // the last key press went to the server and has not come back
    guint32 lastTime; // and its time and key code, by which it is known when it does
    guint16 lastKeycode;
};
struct TvImContextClass {
    WebKitInputMethodContextClass parent_class;
};

GType tv_im_context_get_type();
// The macro finds tv_im_context_init and tv_im_context_class_init by name, and supplies the
// tv_im_context_parent_class through which Dispose and Finalize chain up.
G_DEFINE_TYPE(TvImContext, tv_im_context, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

TvImContext* Self(gpointer p) {
    return reinterpret_cast<TvImContext*>(p);
}

// Looks the top-level window up afresh and passes it on when it differs from the last one given;
// an unrealized view, or one not yet inside a window, gives null.
void SetClient(TvImContext* self) {
    GdkWindow* client = nullptr;
    if (self->view && gtk_widget_get_realized(self->view)) {
        GtkWidget* top = gtk_widget_get_toplevel(self->view);
        // For a widget outside any window, gtk_widget_get_toplevel returns its topmost ancestor,
        // which need not be a window.
        if (gtk_widget_is_toplevel(top)) client = gtk_widget_get_window(top);
    }
    // FilterKeyEvent comes through here with each key, so an unchanged window must not be set on
    // the module again.
    if (client == self->client) return;
    self->client = client;
    gtk_im_context_set_client_window(self->im, client);
}

void OnViewChanged(GtkWidget*, gpointer self) {
    SetClient(Self(self));
}
// Clears the window directly: the view still counts as realized while this signal runs, so
// SetClient would find the old window again.
void OnViewUnrealize(GtkWidget*, gpointer p) {
    TvImContext* self = Self(p);
    if (!self->client) return;
    self->client = nullptr;
    if (self->im) gtk_im_context_set_client_window(self->im, nullptr);
}
void OnViewHierarchy(GtkWidget*, GtkWidget*, gpointer self) {
    SetClient(Self(self));
}

// Committed text ends a composition, including an XIM one that sent no preedit signals.
void OnCommit(GtkIMContext*, const char* text, gpointer self) {
    Self(self)->ximComposing = false;
    g_signal_emit_by_name(self, "committed", text);
}
void OnPreeditStart(GtkIMContext*, gpointer self) {
    g_signal_emit_by_name(self, "preedit-started");
}
void OnPreeditChanged(GtkIMContext*, gpointer self) {
    g_signal_emit_by_name(self, "preedit-changed");
}
void OnPreeditEnd(GtkIMContext*, gpointer self) {
    g_signal_emit_by_name(self, "preedit-finished");
}
gboolean OnDeleteSurrounding(GtkIMContext*, int offset, int chars, gpointer self) {
    g_signal_emit_by_name(self, "delete-surrounding", offset, guint(chars));
    return TRUE;
}
gboolean OnRetrieveSurrounding(GtkIMContext* im, gpointer p) {
    TvImContext* self = Self(p);
    gtk_im_context_set_surrounding(im, self->surrounding.c_str(), int(self->surrounding.size()),
                                   int(self->cursor));
    return TRUE;
}

void tv_im_context_init(TvImContext* self) {
    new (&self->surrounding) std::string();
    self->im = gtk_im_multicontext_new();
    self->view = nullptr;
    self->client = nullptr;
    self->cursor = 0;
    self->ximComposing = self->lastTaken = false;
    self->lastTime = 0;
    self->lastKeycode = 0;
    g_signal_connect(self->im, "commit", G_CALLBACK(OnCommit), self);
    g_signal_connect(self->im, "preedit-start", G_CALLBACK(OnPreeditStart), self);
    g_signal_connect(self->im, "preedit-changed", G_CALLBACK(OnPreeditChanged), self);
    g_signal_connect(self->im, "preedit-end", G_CALLBACK(OnPreeditEnd), self);
    g_signal_connect(self->im, "delete-surrounding", G_CALLBACK(OnDeleteSurrounding), self);
    g_signal_connect(self->im, "retrieve-surrounding", G_CALLBACK(OnRetrieveSurrounding), self);
}

// GObject may run dispose more than once, so each pointer is nulled once released. The other
// functions test im for null because calls can still arrive afterwards.
void Dispose(GObject* object) {
    TvImContext* self = Self(object);
    if (self->view) {
        g_signal_handlers_disconnect_by_data(self->view, self);
        g_object_remove_weak_pointer(G_OBJECT(self->view),
                                     reinterpret_cast<gpointer*>(&self->view));
        self->view = nullptr;
    }
    if (self->im) {
        g_signal_handlers_disconnect_by_data(self->im, self);
        gtk_im_context_set_client_window(self->im, nullptr);
        g_clear_object(&self->im);
    }
    G_OBJECT_CLASS(tv_im_context_parent_class)->dispose(object);
}

void Finalize(GObject* object) {
    Self(object)->surrounding.~basic_string();
    G_OBJECT_CLASS(tv_im_context_parent_class)->finalize(object);
}

void SetEnablePreedit(WebKitInputMethodContext* c, gboolean enabled) {
    if (Self(c)->im) gtk_im_context_set_use_preedit(Self(c)->im, enabled);
}

// Offsets are in characters, not bytes: a preedit of two kana, six bytes of UTF-8, gets one
// underline from 0 to 2. An empty preedit gets no underline. The string passes to the caller, or
// is freed here when text is null.
void GetPreedit(WebKitInputMethodContext* c, gchar** text, GList** underlines, guint* cursor) {
    char* s = nullptr;
    int pos = 0;
    if (Self(c)->im) gtk_im_context_get_preedit_string(Self(c)->im, &s, nullptr, &pos);
    if (!s) s = g_strdup("");
    if (underlines) {
        *underlines = nullptr;
        if (*s)
            *underlines = g_list_prepend(
                nullptr, webkit_input_method_underline_new(0, guint(g_utf8_strlen(s, -1))));
    }
    if (cursor) *cursor = guint(pos);
    if (text)
        *text = s;
    else
        g_free(s);
}

bool UsesXim(TvImContext* self) {
    return self->im &&
           g_strcmp0(gtk_im_multicontext_get_context_id(GTK_IM_MULTICONTEXT(self->im)), "xim") == 0;
}

// Keys that a composition always takes: handed back, there was none; sent, it ends.
bool EndsComposition(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Escape:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_BackSpace:
        return true;
    default:
        return false;
    }
}

// Any printable character counts, so digits, punctuation and space do too. Shift is allowed:
// Shift+A is a letter, Ctrl+A is not.
bool Letter(const GdkEventKey* e) {
    gunichar u = gdk_keyval_to_unicode(e->keyval);
    return u && g_unichar_isprint(u) &&
           !(e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK));
}

// An XIM key press is first taken and sent to the server; if unwanted there, it returns as a press
// with the same time and key code. For example, a letter at time 5000 with key code 38 is taken
// and sets ximComposing; if the same pair comes back, the flag is cleared. If it does not, the
// flag stays until a commit, a reset, loss of focus or an ending key.
gboolean FilterKeyEvent(WebKitInputMethodContext* c, GdkEventKey* e) {
    TvImContext* self = Self(c);
    SetClient(self);
    if (!self->im) return FALSE;
    bool handedBack = e->type == GDK_KEY_PRESS && self->lastTaken && e->time == self->lastTime &&
                      e->hardware_keycode == self->lastKeycode;
    gboolean taken = gtk_im_context_filter_keypress(self->im, e);
    if (e->type != GDK_KEY_PRESS || !UsesXim(self)) return taken;
    if (handedBack) {
        // The server had no use for it: a letter typed straight in, or a key that a
        // composition would have taken.
        self->lastTaken = false;
        // Other keys handed back, such as arrows, leave the flag as it was.
        if (Letter(e) || EndsComposition(e->keyval) || e->keyval == GDK_KEY_space)
            self->ximComposing = false;
    } else if (taken) {
        self->lastTaken = true;
        self->lastTime = e->time;
        self->lastKeycode = e->hardware_keycode;
        if (EndsComposition(e->keyval))
            self->ximComposing = false;
        else if (Letter(e))
            self->ximComposing = true; // until it comes back or a commit ends it
    }
    return taken;
}

void FocusIn(WebKitInputMethodContext* c) {
    // The window is set first, so that the module gains focus with the current one.
    SetClient(Self(c));
    if (Self(c)->im) gtk_im_context_focus_in(Self(c)->im);
}

void FocusOut(WebKitInputMethodContext* c) {
    Self(c)->ximComposing = false;
    if (Self(c)->im) gtk_im_context_focus_out(Self(c)->im);
}

void CursorArea(WebKitInputMethodContext* c, int x, int y, int width, int height) {
    TvImContext* self = Self(c);
    if (!self->im || !self->view) return;
    // The area is in the view's coordinates; the module's client window is the top level's.
    GtkWidget* top = gtk_widget_get_toplevel(self->view);
    // With the view 30 pixels below the window's top edge, a caret at (10, 20) becomes (10, 50).
    // The starting values stand when the view is itself the top level.
    int tx = x, ty = y;
    if (top != self->view) gtk_widget_translate_coordinates(self->view, top, x, y, &tx, &ty);
    GdkRectangle area{tx, ty, width, height};
    gtk_im_context_set_cursor_location(self->im, &area);
}

void Surrounding(WebKitInputMethodContext* c, const gchar* text, guint length, guint cursor,
                 guint) {
    TvImContext* self = Self(c);
    // A null text is stored as empty, whatever length came with it.
    self->surrounding.assign(text ? text : "", text ? length : 0);
    self->cursor = cursor;
    if (self->im)
        gtk_im_context_set_surrounding(self->im, self->surrounding.c_str(),
                                       int(self->surrounding.size()), int(cursor));
}

void Reset(WebKitInputMethodContext* c) {
    Self(c)->ximComposing = false;
    if (Self(c)->im) gtk_im_context_reset(Self(c)->im);
}

void tv_im_context_class_init(TvImContextClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = Dispose;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* k = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass);
    k->set_enable_preedit = SetEnablePreedit;
    k->get_preedit = GetPreedit;
    k->filter_key_event = FilterKeyEvent;
    k->notify_focus_in = FocusIn;
    k->notify_focus_out = FocusOut;
    k->notify_cursor_area = CursorArea;
    k->notify_surrounding = Surrounding;
    k->reset = Reset;
}

} // namespace

// False for null or for another kind of context, and also for modules other than XIM, since
// FilterKeyEvent returns before setting the flag for them.
bool ComposesOutOfSight(WebKitInputMethodContext* context) {
    return context && G_TYPE_CHECK_INSTANCE_TYPE(context, tv_im_context_get_type()) &&
           Self(context)->ximComposing;
}

void UseTopLevelImContext(WebKitWebView* view) {
    auto* self = Self(g_object_new(tv_im_context_get_type(), nullptr));
    self->view = GTK_WIDGET(view);
    // A weak pointer, because the view holds a reference to the context and a strong one back
    // would keep both alive.
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&self->view));
    // Running after the class's own handler means the view is already realized when SetClient
    // checks.
    g_signal_connect_after(view, "realize", G_CALLBACK(OnViewChanged), self);
    g_signal_connect(view, "unrealize", G_CALLBACK(OnViewUnrealize), self);
    g_signal_connect_after(view, "hierarchy-changed", G_CALLBACK(OnViewHierarchy), self);
    webkit_web_view_set_input_method_context(view, WEBKIT_INPUT_METHOD_CONTEXT(self));
    g_object_unref(self); // the view's now
    // A view realized before this call sends no further realize signal, so the window is looked up
    // now. The context is still alive here through the view's reference.
    SetClient(self);
}

} // namespace telvane::browser

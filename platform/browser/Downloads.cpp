#include "Downloads.h"

#include "BrowserSession.h"
#include "DownloadList.h"
#include "DownloadNames.h"
#include "FileMoves.h"
#include "PageDialogs.h"

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/GObjectPtr.h"
#include "platform/ui/TextDomain.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <glib/gi18n-lib.h>
#include <glib/gstdio.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace telvane::browser {

namespace {

using telvane::ui::FormatText;
using telvane::ui::SignalConnections;

constexpr guint kProgressDelayMs = 700;

// The title of the progress window and of the messages that follow a download.
const char* DialogTitle() {
    return _("File Download");
}

GtkWindow* ParentFor(WebKitDownload* download) {
    if (WebKitWebView* view = webkit_download_get_web_view(download)) {
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
        if (GTK_IS_WINDOW(top) && gtk_widget_get_visible(top)) return GTK_WINDOW(top);
    }
    if (telvane::ui::Application && telvane::ui::Application->MainForm())
        return telvane::ui::Application->MainForm()->Window();
    return nullptr;
}

std::string StartFolder(const std::string& last) {
    if (!last.empty() && g_file_test(last.c_str(), G_FILE_TEST_IS_DIR)) return last;
    const char* dl = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (dl && g_file_test(dl, G_FILE_TEST_IS_DIR)) return dl;
    return g_get_home_dir();
}

std::string BaseName(const std::string& path) {
    char* b = g_path_get_basename(path.c_str());
    std::string s(b);
    g_free(b);
    return s;
}

std::string DirName(const std::string& path) {
    char* d = g_path_get_dirname(path.c_str());
    std::string s(d);
    g_free(d);
    return s;
}

// Long names (a server's suggested name may fill the file system's whole limit) wrap, at any
// character where a word is too long, instead of widening the box past the screen.
void WrapLabels(GtkMessageDialog* box) {
    GList* labels =
        gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(box)));
    for (GList* l = labels; l; l = l->next) {
        if (!GTK_IS_LABEL(l->data)) continue;
        gtk_label_set_line_wrap(GTK_LABEL(l->data), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(l->data), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_max_width_chars(GTK_LABEL(l->data), 60);
    }
    g_list_free(labels);
}

GtkWidget* NewMessageBox(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                         const std::string& text, const std::string& detail) {
    // Its own window: the one that started the download may be gone before the user reads it.
    GtkWidget* box =
        gtk_message_dialog_new(parent, GtkDialogFlags(0), type, buttons, "%s", text.c_str());
    if (!detail.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", detail.c_str());
    gtk_window_set_title(GTK_WINDOW(box), DialogTitle());
    WrapLabels(GTK_MESSAGE_DIALOG(box));
    return box;
}

void ShowMessage(GtkWindow* parent, const std::string& text, const std::string& detail) {
    GtkWidget* box = NewMessageBox(parent, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, text, detail);
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
}

size_t NameMax(const std::string& folder) {
    long n = pathconf(folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? size_t(n) : kDefaultNameMax;
}

// Free bytes for this user in the folder's file system, where it tells.
bool FreeSpace(const std::string& folder, guint64& free) {
    GFile* dir = g_file_new_for_path(folder.c_str());
    GFileInfo* info =
        g_file_query_filesystem_info(dir, G_FILE_ATTRIBUTE_FILESYSTEM_FREE, nullptr, nullptr);
    bool known = info && g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_FILESYSTEM_FREE);
    if (known) free = g_file_info_get_attribute_uint64(info, G_FILE_ATTRIBUTE_FILESYSTEM_FREE);
    if (info) g_object_unref(info);
    g_object_unref(dir);
    return known;
}

std::string SizeText(guint64 bytes) {
    char* text = g_format_size(bytes);
    std::string s(text);
    g_free(text);
    return s;
}

} // namespace

class DownloadJob {
public:
    DownloadJob(Downloads& owner, WebKitDownload* d)
        : owner_(owner), download_(static_cast<WebKitDownload*>(g_object_ref(d))) {
        owner_.jobs_.push_back(this);
        signals_.Connect<&DownloadJob::OnDecideDestination>(d, "decide-destination", this);
        signals_.Connect<&DownloadJob::OnReceivedData>(d, "received-data", this);
        signals_.Connect<&DownloadJob::OnFailed>(d, "failed", this);
        signals_.Connect<&DownloadJob::OnFinished>(d, "finished", this);
    }

    ~DownloadJob() {
        std::erase(owner_.jobs_, this);
        signals_.DisconnectAll();
        CloseChooser();
        CloseProgress();
        CloseProblem();
        g_object_unref(download_);
    }

    void Cancel() {
        signals_.DisconnectAll();
        webkit_download_cancel(download_);
        // Nothing stays in the cache: data still waiting for a place goes too (the user has been
        // told that it could not be saved).
        RemovePartial();
    }

private:
    enum class Phase {
        Choosing,  // the engine waits for a destination
        Receiving, // the data goes into the partial file
        Complete,  // all data is in the partial file, which could not take the chosen name
        Broken,    // writing failed midway; the user may have the file asked for again
    };

    gboolean OnDecideDestination(WebKitDownload*, gchar* suggested) {
        PageDialogGate* gate = PageDialogGate::For(webkit_download_get_web_view(download_));
        if (gate && gate->Stopped() && !gate->Rules().FollowsGesture()) {
            // The user stopped the page's dialogs: its downloads are not asked for, those the
            // user clicked for still are.
            webkit_download_cancel(download_);
            return TRUE;
        }
        std::string folder = StartFolder(owner_.lastFolder_);
        OpenChooser(folder, ProposedFileName(suggested ? suggested : "", NameMax(folder)), true);
        return TRUE; // the destination follows when the user has chosen
    }

    // fromPage: the page's own prompt, rationed as its dialogs are; otherwise the program asks
    // again for a place that works.
    void OpenChooser(const std::string& folder, const std::string& name, bool fromPage) {
        chooser_ = gtk_file_chooser_dialog_new(
            _("Save As"), ParentFor(download_), GTK_FILE_CHOOSER_ACTION_SAVE, _("_Cancel"),
            GTK_RESPONSE_CANCEL, _("_Save"), GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser_.get());
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
        gtk_file_chooser_set_local_only(fc, TRUE);
        gtk_file_chooser_set_current_folder(fc, folder.c_str());
        gtk_file_chooser_set_current_name(fc, name.c_str());
        gtk_dialog_set_default_response(GTK_DIALOG(chooser_.get()), GTK_RESPONSE_ACCEPT);
        chooserSignals_.Connect<&DownloadJob::OnChooserResponse>(chooser_, "response", this);
        // Closed before the exit question, as the page's dialogs are.
        PageDialogs::Show(GTK_DIALOG(chooser_.get()),
                          PageDialogGate::For(webkit_download_get_web_view(download_)),
                          fromPage ? PageDialogs::Kind::Counted : PageDialogs::Kind::Other, false);
    }

    void OnChooserResponse(GtkDialog*, gint response) {
        std::string chosen;
        if (response == GTK_RESPONSE_ACCEPT) {
            if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser_.get()))) {
                chosen = f;
                g_free(f);
            }
        }
        CloseChooser();
        if (chosen.empty()) {
            GiveUp();
            return;
        }
        std::string folder = DirName(chosen);
        owner_.lastFolder_ = folder;
        // The dialog asked before an existing file could be chosen.
        // Only that file, should another be at its name when the data is complete.
        replaceable_ = RegularFileAt(chosen);
        std::string name = BaseName(chosen);
        size_t nameMax = NameMax(folder);
        if (name.size() > nameMax) {
            // Typed longer than the file system holds. Nobody was asked about the shorter name.
            chosen = folder + "/" + ShortenedFileName(name, nameMax);
            replaceable_ = {};
        }
        chosen_ = chosen;
        if (phase_ == Phase::Complete)
            PlaceFile();
        else
            StartSaving();
    }

    void StartSaving() {
        std::string folder = DirName(chosen_);
        guint64 size = ExpectedSize();
        guint64 free = 0;
        if (size > 0 && FreeSpace(folder, free) && free < size) {
            // TRANSLATORS: the folder, then the file's name.
            Problem(FormatText(_("There is not enough free space in %s for \u201C%s\u201D."),
                               folder.c_str(), BaseName(chosen_).c_str()),
                    // TRANSLATORS: the file's size, then the free space ("5.0 MB").
                    FormatText(_("The file needs %s; %s is free there. Choose another folder."),
                               SizeText(size).c_str(), SizeText(free).c_str()));
            return;
        }
        // The engine writes by name and follows links; in a folder others can write, a name
        // it writes under could be a link of theirs. It writes in a folder of ours instead,
        // and the chosen folder is only asked now whether it will take the file.
        std::string where = folder, why;
        if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            why = std::strerror(errno);
        } else {
            where = PrivateDownloadRoot();
            private_ = PrivateFolder::Make(where, why);
        }
        if (!private_) {
            // The engine still waits for a destination: nothing is lost while the user chooses.
            Problem(FormatText(_("The file \u201C%s\u201D could not be saved."),
                               BaseName(chosen_).c_str()),
                    // TRANSLATORS: the folder, then why it cannot take the file.
                    FormatText(_("%s: %s. Choose another name or folder."), where.c_str(),
                               why.c_str()));
            return;
        }
        partial_ = private_->Path() + "/data";
        phase_ = Phase::Receiving;
        char* uri = g_filename_to_uri(partial_.c_str(), nullptr, nullptr);
        webkit_download_set_allow_overwrite(download_, FALSE);
        webkit_download_set_destination(download_, uri);
        g_free(uri);
        progressTimer_ = g_timeout_add(kProgressDelayMs, &DownloadJob::ShowProgressThunk, this);
    }

    guint64 ExpectedSize() const {
        WebKitURIResponse* r = webkit_download_get_response(download_);
        return r ? webkit_uri_response_get_content_length(r) : 0;
    }

    // A failure the user can get round by choosing another name or folder.
    void Problem(const std::string& text, const std::string& detail) {
        problem_ =
            NewMessageBox(ParentFor(download_), GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, text, detail);
        gtk_dialog_add_buttons(GTK_DIALOG(problem_.get()), _("_Cancel"), GTK_RESPONSE_CANCEL,
                               _("Save _As\u2026"), GTK_RESPONSE_ACCEPT, nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(problem_.get()), GTK_RESPONSE_ACCEPT);
        problemSignals_.Connect<&DownloadJob::OnProblemResponse>(problem_, "response", this);
        gtk_widget_show(problem_);
    }

    void OnProblemResponse(GtkDialog*, gint response) {
        CloseProblem();
        if (response != GTK_RESPONSE_ACCEPT)
            GiveUp();
        else if (phase_ == Phase::Broken)
            DownloadAgain();
        else
            OpenChooser(DirName(chosen_), BaseName(chosen_), false);
    }

    // The user does not want the file after all.
    void GiveUp() {
        switch (phase_) {
        case Phase::Choosing:
        case Phase::Receiving:
            webkit_download_cancel(download_); // "failed" (cancelled) and "finished" follow
            return;
        case Phase::Complete:
            RemovePartial();
            Ended(DownloadState::Cancelled);
            break;
        case Phase::Broken:
            break;
        }
        delete this;
    }

    // The engine cannot go on from where writing stopped: the file is asked for once more, and
    // its place chosen as for any download.
    void DownloadAgain() {
        WebKitURIRequest* request = webkit_download_get_request(download_);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        if (uri) webkit_web_context_download_uri(owner_.context_, uri);
        delete this;
    }

    // Gives the complete data the chosen name, or asks for another.
    void PlaceFile() {
        std::string error, placed;
        std::string folder = DirName(chosen_);
        if (MoveIntoPlace(partial_, folder, BaseName(chosen_), replaceable_, NameMax(folder),
                          placed, error)) {
            chosen_ = placed; // another name where the chosen one was taken meanwhile
            RemovePartial();
            Ended(DownloadState::Done);
            delete this;
            return;
        }
        phase_ = Phase::Complete;
        Problem(FormatText(_("The download could not be saved as \u201C%s\u201D."),
                           BaseName(chosen_).c_str()),
                // TRANSLATORS: why the file could not be saved.
                FormatText(_("%s. The downloaded data is kept until you choose another name or "
                             "folder."),
                           error.c_str()));
    }

    static gboolean ShowProgressThunk(gpointer self) {
        auto* job = static_cast<DownloadJob*>(self);
        job->progressTimer_ = 0;
        telvane::ui::Guarded([job] { job->ShowProgress(); });
        return G_SOURCE_REMOVE;
    }

    void ShowProgress() {
        // Not destroyed with its parent: the download outlives the window that started it.
        progress_ =
            gtk_dialog_new_with_buttons(DialogTitle(), ParentFor(download_), GtkDialogFlags(0),
                                        _("_Cancel"), GTK_RESPONSE_CANCEL, nullptr);
        gtk_window_set_default_size(GTK_WINDOW(progress_.get()), 420, -1);
        GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(progress_.get()));
        gtk_container_set_border_width(GTK_CONTAINER(area), 12);
        gtk_box_set_spacing(GTK_BOX(area), 8);
        // TRANSLATORS: the file's name, then the folder it is saved in.
        std::string what = FormatText(_("Saving \u201C%s\u201D to %s"), BaseName(chosen_).c_str(),
                                      DirName(chosen_).c_str());
        GtkWidget* label = gtk_label_new(what.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        // The whole name, wrapped: the end of a long one is what tells reports apart.
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
        // As wide as it may get from the start: the box is then only as tall as the lines.
        gtk_label_set_width_chars(GTK_LABEL(label), 50);
        bar_ = gtk_progress_bar_new();
        status_ = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(status_.get()), 0);
        gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(area), bar_, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(area), status_, FALSE, FALSE, 0);
        progressSignals_.Connect<&DownloadJob::OnProgressResponse>(progress_, "response", this);
        UpdateProgress();
        gtk_widget_show_all(progress_);
    }

    void OnProgressResponse(GtkDialog*, gint) {
        CloseProgress();
        webkit_download_cancel(download_);
    }

    // Their handlers go first: the list must not outlive the widgets it names.
    void CloseChooser() {
        chooserSignals_.DisconnectAll();
        if (chooser_) gtk_widget_destroy(chooser_.Release());
    }
    void CloseProgress() {
        if (progressTimer_) g_source_remove(progressTimer_);
        progressTimer_ = 0;
        progressSignals_.DisconnectAll();
        if (progress_) gtk_widget_destroy(progress_.Release());
    }
    void CloseProblem() {
        problemSignals_.DisconnectAll();
        if (problem_) gtk_widget_destroy(problem_.Release());
    }

    void UpdateProgress() {
        if (!progress_) return;
        guint64 received = webkit_download_get_received_data_length(download_);
        guint64 total = ExpectedSize();
        std::string got = SizeText(received);
        std::string text = got;
        if (total > 0) {
            // TRANSLATORS: the size received so far, then the whole size ("1.2 MB of 5.0 MB").
            text = FormatText(_("%s of %s"), got.c_str(), SizeText(total).c_str());
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_.get()),
                                          std::min(1.0, double(received) / double(total)));
        } else {
            gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar_.get()));
        }
        gtk_label_set_text(GTK_LABEL(status_.get()), text.c_str());
    }

    void OnReceivedData(WebKitDownload*, guint64) { UpdateProgress(); }

    void OnFailed(WebKitDownload*, GError* error) {
        bool byUser =
            g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
        RemovePartial();
        if (!failed_) Ended(byUser ? DownloadState::Cancelled : DownloadState::Failed);
        if (failed_ || byUser) {
            failed_ = true;
            return;
        }
        failed_ = true;
        CloseProgress();
        if (phase_ == Phase::Receiving &&
            g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION)) {
            // The disk filled up, or the folder went away, while the data came.
            phase_ = Phase::Broken;
            Problem(
                FormatText(_("The file \u201C%s\u201D could not be written."),
                           BaseName(chosen_).c_str()),
                FormatText(_("%s. Save it somewhere else to download it again."), error->message));
            return;
        }
        std::string text = chosen_.empty()
                               ? std::string(_("The file could not be downloaded."))
                               : FormatText(_("The file \u201C%s\u201D could not be downloaded."),
                                            BaseName(chosen_).c_str());
        ShowMessage(ParentFor(download_), text, error ? error->message : "");
    }

    void OnFinished(WebKitDownload*) {
        CloseProgress();
        if (phase_ == Phase::Broken) return; // the user's answer decides
        if (!failed_ && !partial_.empty())
            PlaceFile();
        else
            delete this;
    }

    // Into the list of downloads, once a place was chosen; a finished one gets its notice.
    void Ended(DownloadState state) {
        if (chosen_.empty()) return;
        guint64 size = 0;
        GStatBuf st;
        if (state == DownloadState::Done && g_stat(chosen_.c_str(), &st) == 0) size = st.st_size;
        DownloadList::Ended(chosen_, state, size, ParentFor(download_));
    }

    // The private folder goes with what the engine left in it.
    void RemovePartial() {
        private_.reset();
        partial_.clear();
    }

    Downloads& owner_;
    WebKitDownload* download_;
    SignalConnections signals_, chooserSignals_, progressSignals_, problemSignals_;
    telvane::ui::WeakPtr<GtkWidget> chooser_;
    telvane::ui::WeakPtr<GtkWidget> progress_;
    telvane::ui::WeakPtr<GtkWidget> problem_;
    telvane::ui::WeakPtr<GtkWidget> bar_;
    telvane::ui::WeakPtr<GtkWidget> status_;
    guint progressTimer_ = 0;
    std::string chosen_, partial_;
    Phase phase_ = Phase::Choosing;
    std::unique_ptr<PrivateFolder> private_;
    FileIdentity replaceable_;
    bool failed_ = false;
};

Downloads::Downloads(WebKitWebContext* context) : context_(context) {
    PrivateFolder::Sweep(PrivateDownloadRoot());
    started_ = g_signal_connect(context, "download-started", G_CALLBACK(OnStarted), this);
}

Downloads::~Downloads() {
    g_signal_handler_disconnect(context_, started_);
    Cancel();
}

void Downloads::OnStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    telvane::ui::Guarded([&] { new DownloadJob(*static_cast<Downloads*>(self), download); });
}

void Downloads::Cancel() {
    while (!jobs_.empty()) {
        DownloadJob* job = jobs_.back();
        job->Cancel();
        delete job;
    }
}

int Downloads::Active() {
    BrowserSession* session = BrowserSession::Find();
    return session ? int(session->GetDownloads().jobs_.size()) : 0;
}

void Downloads::CancelAll() {
    if (BrowserSession* session = BrowserSession::Find()) session->GetDownloads().Cancel();
}

} // namespace telvane::browser

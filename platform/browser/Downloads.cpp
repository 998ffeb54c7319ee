#include "Downloads.h"

#include "DownloadNames.h"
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

std::string g_lastFolder;

GtkWindow* ParentFor(WebKitDownload* download) {
    if (WebKitWebView* view = webkit_download_get_web_view(download)) {
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
        if (GTK_IS_WINDOW(top) && gtk_widget_get_visible(top)) return GTK_WINDOW(top);
    }
    if (telvane::ui::Application && telvane::ui::Application->MainForm())
        return telvane::ui::Application->MainForm()->Window();
    return nullptr;
}

std::string StartFolder() {
    if (!g_lastFolder.empty() && g_file_test(g_lastFolder.c_str(), G_FILE_TEST_IS_DIR))
        return g_lastFolder;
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

void ShowMessage(GtkWindow* parent, const std::string& text, const std::string& detail) {
    // Its own window: the one that started the download may be gone before the user reads it.
    GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(0), GTK_MESSAGE_ERROR,
                                            GTK_BUTTONS_CLOSE, "%s", text.c_str());
    if (!detail.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", detail.c_str());
    gtk_window_set_title(GTK_WINDOW(box), DialogTitle());
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
}

// Moves the finished file into place. Without the user's consent to replace, an existing file
// is never touched.
bool MoveIntoPlace(const std::string& from, const std::string& to, bool mayReplace,
                   std::string& error) {
    if (mayReplace) {
        if (g_rename(from.c_str(), to.c_str()) == 0) return true;
        error = std::strerror(errno);
        return false;
    }
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // File systems without the exclusive rename: a hard link fails on an existing name too.
        if (link(from.c_str(), to.c_str()) == 0) {
            g_unlink(from.c_str());
            return true;
        }
    }
    error = std::strerror(errno);
    return false;
}

class DownloadJob;
std::vector<DownloadJob*> g_jobs;

class DownloadJob {
public:
    explicit DownloadJob(WebKitDownload* d)
        : download_(static_cast<WebKitDownload*>(g_object_ref(d))) {
        g_jobs.push_back(this);
        signals_.Connect<&DownloadJob::OnDecideDestination>(d, "decide-destination", this);
        signals_.Connect<&DownloadJob::OnReceivedData>(d, "received-data", this);
        signals_.Connect<&DownloadJob::OnFailed>(d, "failed", this);
        signals_.Connect<&DownloadJob::OnFinished>(d, "finished", this);
    }

    ~DownloadJob() {
        g_jobs.erase(std::remove(g_jobs.begin(), g_jobs.end(), this), g_jobs.end());
        signals_.DisconnectAll();
        if (progressTimer_) g_source_remove(progressTimer_);
        CloseChooser();
        CloseProgress();
        g_object_unref(download_);
    }

    void Cancel() {
        signals_.DisconnectAll();
        webkit_download_cancel(download_);
        RemovePartial();
    }

private:
    gboolean OnDecideDestination(WebKitDownload*, gchar* suggested) {
        PageDialogGate* gate = PageDialogGate::For(webkit_download_get_web_view(download_));
        if (gate && gate->Stopped()) {
            // The user stopped the page's dialogs: its downloads are not asked for.
            webkit_download_cancel(download_);
            return TRUE;
        }
        GtkWindow* parent = ParentFor(download_);
        chooser_ = gtk_file_chooser_dialog_new(_("Save As"), parent, GTK_FILE_CHOOSER_ACTION_SAVE,
                                               _("_Cancel"), GTK_RESPONSE_CANCEL, _("_Save"),
                                               GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser_.get());
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
        gtk_file_chooser_set_local_only(fc, TRUE);
        gtk_file_chooser_set_current_folder(fc, StartFolder().c_str());
        gtk_file_chooser_set_current_name(fc, ProposedFileName(suggested ? suggested : "").c_str());
        gtk_dialog_set_default_response(GTK_DIALOG(chooser_.get()), GTK_RESPONSE_ACCEPT);
        chooserSignals_.Connect<&DownloadJob::OnChooserResponse>(chooser_, "response", this);
        // One of the page's dialogs: rationed, and closed before the exit question.
        PageDialogs::Show(GTK_DIALOG(chooser_.get()), gate, PageDialogs::Kind::Counted, false);
        return TRUE; // the destination follows when the user has chosen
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
            webkit_download_cancel(download_); // "failed" (cancelled) and "finished" follow
            return;
        }
        chosen_ = chosen;
        g_lastFolder = DirName(chosen_);
        // The dialog asked before an existing file could be chosen.
        mayReplace_ = g_file_test(chosen_.c_str(), G_FILE_TEST_EXISTS);

        // The engine deletes an existing destination when it cannot write it, so it only ever
        // gets a fresh file of ours and the chosen name is filled once the data is complete.
        std::string tmpl = PartialFileTemplate(chosen_);
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        int fd = g_mkstemp_full(buf.data(), O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0) {
            int err = errno;
            failed_ = true;
            ShowMessage(ParentFor(download_),
                        FormatText(_("The file \u201C%s\u201D could not be saved."),
                                   BaseName(chosen_).c_str()),
                        DirName(chosen_) + ": " + std::strerror(err));
            webkit_download_cancel(download_);
            return;
        }
        close(fd);
        partial_ = buf.data();
        char* uri = g_filename_to_uri(partial_.c_str(), nullptr, nullptr);
        webkit_download_set_allow_overwrite(download_, TRUE);
        webkit_download_set_destination(download_, uri);
        g_free(uri);
        progressTimer_ = g_timeout_add(kProgressDelayMs, &DownloadJob::ShowProgressThunk, this);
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
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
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
        progressSignals_.DisconnectAll();
        if (progress_) gtk_widget_destroy(progress_.Release());
    }

    void UpdateProgress() {
        if (!progress_) return;
        guint64 received = webkit_download_get_received_data_length(download_);
        guint64 total = 0;
        if (WebKitURIResponse* r = webkit_download_get_response(download_))
            total = webkit_uri_response_get_content_length(r);
        char* got = g_format_size(received);
        std::string text = got;
        if (total > 0) {
            char* all = g_format_size(total);
            // TRANSLATORS: the size received so far, then the whole size ("1.2 MB of 5.0 MB").
            text = FormatText(_("%s of %s"), got, all);
            g_free(all);
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_.get()),
                                          std::min(1.0, double(received) / double(total)));
        } else {
            gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar_.get()));
        }
        g_free(got);
        gtk_label_set_text(GTK_LABEL(status_.get()), text.c_str());
    }

    void OnReceivedData(WebKitDownload*, guint64) { UpdateProgress(); }

    void OnFailed(WebKitDownload*, GError* error) {
        bool byUser =
            g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
        if (!failed_ && !byUser) {
            std::string text =
                chosen_.empty() ? std::string(_("The file could not be downloaded."))
                                : FormatText(_("The file \u201C%s\u201D could not be downloaded."),
                                             BaseName(chosen_).c_str());
            ShowMessage(ParentFor(download_), text, error ? error->message : "");
        }
        failed_ = true;
        RemovePartial();
    }

    void OnFinished(WebKitDownload*) {
        if (!failed_ && !partial_.empty()) {
            std::string error;
            if (!MoveIntoPlace(partial_, chosen_, mayReplace_, error)) {
                ShowMessage(ParentFor(download_),
                            FormatText(_("The download could not be saved as \u201C%s\u201D."),
                                       BaseName(chosen_).c_str()),
                            // TRANSLATORS: why the file could not be moved, then where it is.
                            FormatText(_("%s. The downloaded data was kept as %s."), error.c_str(),
                                       partial_.c_str()));
            }
            partial_.clear();
        }
        delete this;
    }

    void RemovePartial() {
        if (!partial_.empty()) g_unlink(partial_.c_str());
        partial_.clear();
    }

    WebKitDownload* download_;
    SignalConnections signals_, chooserSignals_, progressSignals_;
    telvane::ui::WeakPtr<GtkWidget> chooser_;
    telvane::ui::WeakPtr<GtkWidget> progress_;
    telvane::ui::WeakPtr<GtkWidget> bar_;
    telvane::ui::WeakPtr<GtkWidget> status_;
    guint progressTimer_ = 0;
    std::string chosen_, partial_;
    bool mayReplace_ = false;
    bool failed_ = false;
};

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    telvane::ui::Guarded([download] { new DownloadJob(download); });
}

} // namespace

void Downloads::Attach(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

int Downloads::Active() {
    return int(g_jobs.size());
}

void Downloads::CancelAll() {
    while (!g_jobs.empty()) {
        DownloadJob* job = g_jobs.back();
        job->Cancel();
        delete job;
    }
}

} // namespace telvane::browser

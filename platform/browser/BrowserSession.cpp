#include "BrowserSession.h"

#include "EngineSettings.h"
#include "MemoryLimit.h"

#include "platform/Quirks.h"
#include "platform/ui/Application.h"

#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <sys/statvfs.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace telvane::browser {

using telvane::ui::Application;

namespace {
// The application's choice of the web processes' memory limit, for the session it makes.
struct MemoryLimitChoice {
    unsigned megabytes = 0; // 0: the machine's own
};
// What the start-up check of the environment found; the folder made for this run alone goes
// with the application.
struct EnvironmentState {
    EnvironmentCheck check;
    ~EnvironmentState() { RemoveTree(check.temporaryRoot); }
};

std::string NoteText(const FolderNote& note) {
    using telvane::ui::FormatText;
    if (note.replacement == note.value)
        return FormatText(_("There is no room left in %s (%s): the saved login still works, but "
                            "new logins and the pages' data are not kept until there is room "
                            "again."),
                          note.value.c_str(), note.variable.c_str());
    std::string text =
        FormatText(_("%s names %s, which cannot be used: %s."), note.variable.c_str(),
                   note.value.c_str(), g_strerror(note.error));
    text += " ";
    if (note.temporary)
        text += _("What the program keeps there (the saved login, settings, the cache) is not "
                  "kept after this run.");
    else if (note.replacement.empty())
        text += _("The program uses its cache folder in its place.");
    else
        text += FormatText(_("The program uses %s in its place."), note.replacement.c_str());
    return text;
}

} // namespace

void BrowserSession::KeepEnvironmentCheck(EnvironmentCheck check) {
    if (!Application) return;
    for (const FolderNote& note : check.notes) {
        std::string text = NoteText(note);
        std::fprintf(stderr, "telvane: %s\n", text.c_str());
        Application->Tell(text);
    }
    Application->State<EnvironmentState>().check = std::move(check);
}

void BrowserSession::LimitMemory(unsigned megabytes) {
    if (Application) Application->State<MemoryLimitChoice>().megabytes = megabytes;
}

BrowserSession& BrowserSession::Get() {
    // Views, downloads and the engine's helper processes use it until the application has
    // destroyed its forms.
    if (!Application) throw std::logic_error("the browser session needs the application");
    return Application->State<BrowserSession>();
}

BrowserSession* BrowserSession::Find() {
    return Application ? Application->FindState<BrowserSession>() : nullptr;
}

EnvironmentCheck BrowserSession::PrepareProcess() {
    // Before the engine's settings: GLib keeps the folders it reads first.
    EnvironmentCheck check = CheckEnvironment();
    telvane_engine_prepare_process();
    return check;
}

BrowserSession::BrowserSession() {
    const MemoryLimitChoice* choice =
        Application ? Application->FindState<MemoryLimitChoice>() : nullptr;
    memoryLimitMB_ =
        choice && choice->megabytes ? choice->megabytes : telvane_engine_machine_memory_limit_mb();
    telvane_engine_prepare_network(memoryLimitMB_);
    const std::string dataRoot = std::string(g_get_user_data_dir()) + "/telvane";
    const std::string cacheRoot = std::string(g_get_user_cache_dir()) + "/telvane";
    // The engine writes its files with the umask's modes; these folders keep them private.
    std::string error;
    const EnvironmentState* env =
        Application ? Application->FindState<EnvironmentState>() : nullptr;
    bool unkept = env && std::any_of(env->check.notes.begin(), env->check.notes.end(),
                                     [](const FolderNote& n) {
                                         return n.temporary && n.variable == "XDG_DATA_HOME";
                                     });
    // With no data folder of the user's (who has been told), the engine keeps it all in memory.
    if (!unkept && MakePrivateFolder(dataRoot, "", &error))
        slot_ = telvane::quirks::ClaimWebDataSlot(dataRoot);
    if (slot_.Held() && (!MakePrivateFolder(dataRoot, slot_.Name(), &error) ||
                         !MakePrivateFolder(cacheRoot, slot_.Name(), &error)))
        slot_ = ProfileSlot();
    if (slot_.Held()) {
        dataRoot_ = dataRoot;
        dataDir_ = dataRoot + "/" + slot_.Name();
        cacheDir_ = cacheRoot + "/" + slot_.Name();
        cookieFile_ = dataDir_ + "/cookies.sqlite";
        RepairDatabases();
        // A page may keep only so much on the clerk's disk; the engine enforces it
        // (QuotaExceededError) and gives no way to raise it.
        struct statvfs volume {};
        std::uint64_t volumeBytes = statvfs(dataRoot.c_str(), &volume) == 0
                                        ? std::uint64_t(volume.f_blocks) * volume.f_frsize
                                        : 0;
        manager_ = webkit_website_data_manager_new(
            "base-data-directory", dataDir_.c_str(), "base-cache-directory", cacheDir_.c_str(),
            "origin-storage-ratio", OriginStorageRatio(volumeBytes), nullptr);
        WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager_);
        webkit_cookie_manager_set_persistent_storage(cookies, cookieFile_.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    } else {
        // The pane still works; it just keeps nothing for the next run.
        if (error.empty()) error = slot_.Error();
        if (!unkept) std::fprintf(stderr, "telvane: web data is not kept: %s\n", error.c_str());
        if (Application && !unkept)
            Application->Tell(telvane::ui::FormatText(
                _("The saved login and the pages' data are not kept after this run: %s."),
                error.c_str()));
        manager_ = webkit_website_data_manager_new_ephemeral();
    }
    context_ = telvane_engine_context_new(manager_, memoryLimitMB_);
    watch_ = std::make_unique<MemoryWatch>(memoryLimitMB_);
    downloads_ = std::make_unique<Downloads>(context_);
}

void BrowserSession::RepairDatabases() {
    // Before the network process opens them: a damaged database would stay damaged, and every
    // login given from then on would be forgotten at the end of the run.
    std::time_t now = std::time(nullptr);
    for (const std::string& path : WebsiteDatabases(dataDir_)) {
        DatabaseCheck found = CheckDatabase(path, now);
        if (!found.damaged) continue;
        std::fprintf(stderr, "telvane: damaged website data %s %s\n", path.c_str(),
                     found.keptAs.empty() ? found.error.c_str()
                                          : ("kept as " + found.keptAs).c_str());
        if (!Application) continue;
        const char* kept = found.keptAs.empty() ? path.c_str() : found.keptAs.c_str();
        if (path == cookieFile_)
            Application->Tell(telvane::ui::FormatText(
                _("The saved login was damaged and has to be given again. The damaged file is "
                  "kept as %s."),
                kept));
        else
            Application->Tell(telvane::ui::FormatText(
                _("A page's saved data was damaged and starts afresh. The damaged file is kept "
                  "as %s."),
                kept));
    }
}

BrowserSession::~BrowserSession() {
    // The views have gone; what they left running goes before the engine's objects.
    downloads_.reset();
    watch_.reset();
    g_object_unref(context_);
    g_object_unref(manager_);
}

bool BrowserSession::Sandboxed() const {
    return webkit_web_context_get_sandbox_enabled(context_) != FALSE;
}

} // namespace telvane::browser

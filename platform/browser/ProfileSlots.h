// Which copy of the program owns which web data folder. WebKit's network process keeps cookies,
// local storage and cache in files it does not share safely with another process (a second
// process on the same cookie database loses writes to "database is locked"), so every running
// copy holds a lock on its own folder. The first copy uses the first folder; a copy started
// while another runs takes the next free one. Pure POSIX.
#pragma once

#include <string>

namespace telvane::browser {

class ProfileSlot {
public:
    ProfileSlot() = default;
    ProfileSlot(ProfileSlot&& o) noexcept;
    ProfileSlot& operator=(ProfileSlot&& o) noexcept;
    ProfileSlot(const ProfileSlot&) = delete;
    ProfileSlot& operator=(const ProfileSlot&) = delete;
    ~ProfileSlot();

    bool Held() const { return fd_ >= 0; }
    // 1 for the first copy, 2 for a second one running at the same time, ...
    int Number() const { return number_; }
    // The folder name below the data and cache roots: "web", "web-2", ...
    const std::string& Name() const { return name_; }
    // The error that kept every slot from being claimed (when not Held).
    const std::string& Error() const { return error_; }

    // Claims the lowest free slot below root (created as needed), trying at most maxSlots.
    static ProfileSlot Claim(const std::string& root, int maxSlots = 32);
    static std::string SlotName(int number);

private:
    int fd_ = -1;
    int number_ = 0;
    std::string name_;
    std::string error_;
};

} // namespace telvane::browser

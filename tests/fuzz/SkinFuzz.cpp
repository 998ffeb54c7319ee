// libFuzzer target: every input is read as a stored skin and as an unpacked archive, so that
// both the LZHUF layer and the table, description and bitmap readers behind it get fuzzed.
#include "platform/skin/format/SkinArchive.h"
#include "platform/skin/format/StoredSkin.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace telvane::skin;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckImage(const Image& image) {
    Check(image.pixels.size() == static_cast<std::size_t>(image.width < 0 ? 0 : image.width) *
                                     static_cast<std::size_t>(image.height < 0 ? 0 : image.height));
}

void CheckLoaded(const StoredSkinResult& r) {
    Check(r.status != StoredSkinResult::Status::Damaged || !r.message.empty());
    if (r.status != StoredSkinResult::Status::Loaded) return;
    const Skin& s = r.skin;
    for (const Image* i :
         {&s.title.active, &s.title.inactive, &s.border.active.image, &s.border.inactive.image,
          &s.close.image, &s.maximize.image, &s.restore.image, &s.minimize.image, &s.button.image,
          &s.menu.frame.image})
        CheckImage(*i);
    for (const CaptionButton* b : {&s.close, &s.maximize, &s.restore, &s.minimize})
        Check(!b->present() || b->width * CaptionButton::kCells == b->image.width);
    Check(!s.button.present() || s.button.cellWidth * PushButton::kCells == s.button.image.width);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // Twice our own skin's archive: room to grow, and a damaged length stays quick to decode.
    const SkinReadOptions options{.maxUnpackedSize = std::size_t{128} << 10};
    CheckLoaded(ReadStoredSkin(bytes, options));

    if (Expected<SkinArchive> archive = ParseSkinArchive(bytes)) {
        Check(archive->members.size() <= kMaxSkinMembers);
        CheckLoaded(LoadSkin(*archive));
    }
    return 0;
}

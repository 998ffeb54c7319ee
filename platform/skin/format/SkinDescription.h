// The skin description: the INI member that names a skin's colours and bitmaps.
//
// Sections and keys (names compare without regard to case; every key is optional, and a key
// with an empty value counts as absent):
//
//   [Colours]        ButtonFace          background of skinned windows (absent: the system's)
//                    ButtonText, ButtonTextHot, ButtonTextPressed, ButtonTextDefault
//                                        push-button caption per look
//                    DisabledText        caption of disabled controls
//                    TitleText, TitleTextInactive
//                                        window caption, active and inactive window
//                    MenuText, MenuTextSelected, MenuSelected
//                                        menu item text, selected item text and background
//   [Title]          Active, Inactive    title-bar bitmaps (Inactive absent: Active is used)
//                    Height              title-bar height (absent: the Active bitmap's height)
//                    Margins=l,r         bitmap columns kept unstretched at either end
//                    IconLeft, IconSize  window icon position and size (size 0: no icon)
//                    TextLeft            where the caption text starts
//   [Border]         Active, Inactive    nine-slice bitmaps of the frame below the title bar
//                    Margins=l,t,r,b     slice margins; left, right and bottom are the frame's
//                                        thickness on those sides
//   [CloseButton] [MaximizeButton] [RestoreButton] [MinimizeButton]
//                    Image               three cells side by side: normal, hot, pressed
//                    Right, Top          distance of the button's right and top edges from the
//                                        window's right and top edges
//   [PushButton]     Image               five cells side by side: disabled, pressed, hot,
//                                        default, normal
//                    Margins=l,t,r,b     nine-slice margins of each cell
//   [Menu]           Image, Margins=l,t,r,b
//                                        popup-menu background, nine-slice
//
// Colours are written "#RRGGBB", "R,G,B" (decimal) or as a Windows colour number (decimal,
// "$BBGGRR" or "0xBBGGRR"). Numbers are decimal pixels. A bitmap value names a member by its
// file part (after the last '\' or '/'), lower-cased; only names whose extension is exactly
// ".bmp" are bitmaps, any other value leaves that bitmap out.
#pragma once

#include "Expected.h"
#include "Skin.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telvane::skin {

// The bytes of the member with this (lower-case) name, or none.
using MemberLookup =
    std::function<std::optional<std::span<const std::uint8_t>>(std::string_view name)>;

// Builds the skin from a description. A bitmap that the description names but the skin lacks or
// cannot decode, a bad number or colour, or margins and cells that do not fit their bitmap fail
// with a message naming the section and key. References that are not bitmaps by the rule above
// are skipped and, when `notes` is given, listed there.
Expected<Skin> ReadSkinDescription(std::string_view text, const MemberLookup& members,
                                   std::vector<std::string>* notes = nullptr);

// The member a bitmap reference names: its file part, lower-cased, when the extension is exactly
// ".bmp"; none otherwise.
std::optional<std::string> BitmapMemberName(std::string_view reference);

std::optional<Rgb> ParseColour(std::string_view text);

} // namespace telvane::skin

// The skin component's rules that need no toolkit: its enumerations, the class list that maps
// further control classes to skin kinds, and the decisions of which windows and controls take
// the skin.
#pragma once

#include "platform/ui/StoredEnum.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvane::skin {

// TSkinControlType, in declared order.
TELVANE_STORED_ENUM_OF(TSkinControlType, unsigned, xcMainMenu, xcPopupMenu, xcMenuItem, xcToolbar,
                       xcControlbar, xcCombo, xcCheckBox, xcRadioButton, xcProgress, xcScrollbar,
                       xcEdit, xcButton, xcBitBtn, xcSpeedButton, xcPanel, xcGroupBox, xcStatusBar,
                       xcTab, xcSystemMenu, xcFastReport)
inline constexpr unsigned xcCount = unsigned(ui::StoredNames<TSkinControlType>.size());

// A set of TSkinControlType, one bit a member.
class TSkinControlTypes {
public:
    constexpr TSkinControlTypes() = default;
    constexpr TSkinControlTypes(std::initializer_list<TSkinControlType> members) {
        for (TSkinControlType m : members)
            bits_ |= Bit(m);
    }
    constexpr bool Has(TSkinControlType m) const { return (bits_ & Bit(m)) != 0; }
    constexpr void Include(TSkinControlType m) { bits_ |= Bit(m); }
    constexpr void Exclude(TSkinControlType m) { bits_ &= ~Bit(m); }
    constexpr bool operator==(const TSkinControlTypes&) const = default;
    // Every member.
    static constexpr TSkinControlTypes All() {
        TSkinControlTypes s;
        s.bits_ = (1u << xcCount) - 1;
        return s;
    }

private:
    static constexpr std::uint32_t Bit(TSkinControlType m) { return 1u << m; }
    std::uint32_t bits_ = 0;
};

// The component's default: every member except xcMenuItem and xcFastReport.
TSkinControlTypes DefaultSkinControls();
std::optional<TSkinControlType> SkinControlFromName(std::string_view name);
// The members of a set as a layout writes them, in declared order.
std::vector<std::string> SkinControlNames(TSkinControlTypes set);

// What the end of loading of a main-form component does to the set: with xcMainMenu, items are
// not drawn on their own (xcMenuItem goes); without it there is no skin frame whose icon could
// open the skin's window menu (xcSystemMenu goes).
TSkinControlTypes NormaliseSkinControls(TSkinControlTypes set);

// TSkinOption.
TELVANE_STORED_ENUM_OF(TSkinOption, unsigned, xoMDIScrollbar, xoMenuMerge, xoNCPaint)
inline constexpr unsigned xoCount = unsigned(ui::StoredNames<TSkinOption>.size());
std::optional<TSkinOption> SkinOptionFromName(std::string_view name);

// TSkinFormType.
TELVANE_STORED_ENUM(TSkinFormType, sfMainform, sfOnlyThisForm, sfDialog)

// The component's built-in class list (110 lines), which the stored layout repeats.
const std::vector<std::string>& DefaultSkin3rd();

// The kind a class list gives a control class: the first line that begins, without regard to
// case, with the class name followed by "="; the kind is the rest of the line after that first
// "=", lower-cased and cut to 50 characters. None when no line names the class.
std::optional<std::string> Skin3rdLookup(const std::vector<std::string>& lines,
                                         std::string_view className);

// The painters the engine can give a control.
enum class PainterKind {
    None,
    ComboBox,
    Edit,
    RadioButton,
    CheckBox,
    Panel,
    TrackBar,
    Button,
    BitButton,
    SpeedButton,
    Tab,
    Progress,
    ScrollBar,
    EmbedScrollBar,
    Container,
    GroupBox,
    RadioGroup,
    CheckGroup,
    StatusBar,
};
const char* PainterKindName(PainterKind k);

// A class-list kind ("bitbtn", ...) turned into a painter, given the chosen members: None for
// "nil", for a kind the engine does not know, and when the member it needs is not chosen.
PainterKind PainterForKind(std::string_view kind, TSkinControlTypes controls,
                           bool skinHasTabImage = false);

// A control with Tag t is left alone when t mod 100 (truncating toward zero) is disableTag.
constexpr bool TagDisables(int tag, int disableTag) {
    return tag % 100 == disableTag;
}

// What the engine knows of a control when it decides on its painter.
struct ControlFacts {
    std::string className;
    int tag = 0;
    bool hasPainter = false;
    // Built-in class families, as the control's class says.
    bool isStatusBar = false;
    bool isProgressBar = false;
    bool hasSystemScrollBars = false;
    bool isPushButton = false;
};

struct ControlDecision {
    PainterKind painter = PainterKind::None;
    enum class Reason {
        DisabledByTag,
        HasPainter,
        ClassList, // a class-list line decided (painter may be None)
        BuiltIn,   // a built-in rule gave the painter
        NoRule,    // nothing takes the control
    } reason = Reason::NoRule;
};

struct ControlSettings {
    int disableTag = 99;
    TSkinControlTypes controls;
    const std::vector<std::string>* skin3rd = nullptr;
    bool skinHasTabImage = false;
};

// The decision for one child control of a skinned form (the component's OnSkinControl, when
// assigned, comes before the class list and is the caller's to ask).
ControlDecision DecideControl(const ControlFacts& control, const ControlSettings& settings);

// The built-in rules by class, in their fixed order; None when no rule applies or the member the
// rule needs is not chosen.
PainterKind BuiltInPainter(const ControlFacts& control, TSkinControlTypes controls);

// What the engine knows of a window when it is activated.
struct WindowFacts {
    std::string className;
    bool skinned = false;
    bool isChild = false;
    bool isMdiChild = false;
    bool emptyRect = false;
    bool isProgramForm = false;
    int formTag = 0;
};

enum class WindowDecision { Skin, PassOver };

// The pass-over rules for an activated window. `filter`, the main skin's OnFormSkin when it is
// assigned, replaces the last two rules (the calendar class and, with xcFastReport, classes
// beginning with "Tfr"); it returns whether to skin.
WindowDecision DecideWindow(const WindowFacts& window, TSkinControlTypes mainControls,
                            const std::optional<bool>& filter = std::nullopt);

// The caption buttons a window shows for its border style and icons.
struct CaptionButtons {
    bool close = false, maximize = false, minimize = false;
    bool operator==(const CaptionButtons&) const = default;
};
// borderStyle and borderIcons take the form's values (TFormBorderStyle, TBorderIcon bits:
// system menu 1, minimise 2, maximise 4, help 8).
CaptionButtons CaptionButtonsFor(int borderStyle, unsigned borderIcons);
// Whether a double-click on the title bar may maximise the window.
bool CanMaximize(int borderStyle, unsigned borderIcons);

// The five looks of a skinned push button, chosen in this order.
enum class ButtonLook { Disabled, Pressed, Hot, Default, Normal };
const char* ButtonLookName(ButtonLook look);
struct ButtonState {
    bool enabled = true, pressed = false, hovered = false, focused = false, isDefault = false;
};
ButtonLook ChooseButtonLook(const ButtonState& s);

} // namespace telvane::skin

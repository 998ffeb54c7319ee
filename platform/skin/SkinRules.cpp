/*
 * Decides which windows and controls take the skin, and with which painter, from plain facts that
 * the caller fills in. For a control, DecideControl tests the tag and any painter already present,
 * then asks Skin3rdLookup for the kind of its class and turns that into a painter with
 * PainterForKind; only a class that no line names goes on to BuiltInPainter. DecideWindow,
 * CaptionButtonsFor and ChooseButtonLook are separate chains of tests in which the first match
 * wins, so the order of their lines is part of the rules. Nothing here changes after it is built,
 * so the functions may be called in any order.
 */
#include "SkinRules.h"

#include <algorithm>
#include <cctype>

namespace telvane::skin {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast in the loop matters: tolower is defined only for EOF and unsigned char values, and
    // a plain char above 127 may be negative. The length never changes, so positions found in the
    // original string also hold in the lowered one.
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A string shorter than the prefix is no error: substr clips the count to what is there, and the
// shorter piece then compares unequal. Case counts here, so callers that want to ignore it lower
// both sides first.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

TSkinControlTypes DefaultSkinControls() {
    // Starting from All and taking members away means that an enumerator added later is on by
    // default unless it is excluded here as well.
    TSkinControlTypes s = TSkinControlTypes::All();
    s.Exclude(xcMenuItem);
    s.Exclude(xcFastReport);
    return s;
}

std::optional<TSkinControlType> SkinControlFromName(std::string_view name) {
    return ui::StoredValue<TSkinControlType>(name);
}

std::vector<std::string> SkinControlNames(TSkinControlTypes set) {
    std::vector<std::string> names;
    for (const auto& n : ui::StoredNames<TSkinControlType>)
        if (set.Has(n.value)) names.emplace_back(n.name);
    return names;
}

// One call takes out one of the two members at most, and a second call changes nothing. For
// example, {xcMainMenu, xcMenuItem, xcSystemMenu} becomes {xcMainMenu, xcSystemMenu}, while
// {xcMenuItem, xcSystemMenu} becomes {xcMenuItem}.
TSkinControlTypes NormaliseSkinControls(TSkinControlTypes set) {
    if (set.Has(xcMainMenu))
        set.Exclude(xcMenuItem);
    else
        set.Exclude(xcSystemMenu);
    return set;
}

std::optional<TSkinOption> SkinOptionFromName(std::string_view name) {
    return ui::StoredValue<TSkinOption>(name);
}

const std::vector<std::string>& DefaultSkin3rd() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference or a pointer to it. Order matters because Skin3rdLookup stops at the first match
    // without regard to case: TLMDGroupBox stands here as Groupbox and further down as Panel, and
    // resolves to "groupbox". A "nil" line is not the same as no line, since it keeps the class
    // away from the built-in rules.
    static const std::vector<std::string> lines = {
        "TAdvPanelGroup=embedscrollbar",
        "TComboboxex=combobox",
        "TRxSpeedButton=speedbutton",
        "TControlBar=scrollbar",
        "TTBDock=scrollbar",
        "TTBToolbar=scrollbar",
        "TAdvPageControl=nil",
        "TImageEnMView=panel",
        "TImageEnView=panel",
        "TAdvMemo=edit",
        "TDBAdvMemo=edit",
        "TcxDBLookupComboBox=combobox",
        "TcxDBComboBox=combobox",
        "TcxDBDateEdit=combobox",
        "TcxDBImageComboBox=combobox",
        "TcxDBCalcEdit=edit",
        "TcxDBBlobEdit=edit",
        "TcxDBPopupEdit=combobox",
        "TcxDBFontNameComboBox=combobox",
        "TcxDBShellComboBox=combobox",
        "TRxLookupEdit=combobox",
        "TRxDBLookupCombo=combobox",
        "TRzButton=button",
        "TRzBitbtn=bitbtn",
        "TRzMenuButton=bitbtn",
        "TRzCheckGroup=CheckGroup",
        "TRzRadioGroup=Radiogroup",
        "TRzRadioButton=Radiobutton",
        "TRzCheckBox=Checkbox",
        "TRzButtonEdit=Edit",
        "TRzDBRadioGroup=Radiogroup",
        "TRzDBRadioButton=Radiobutton",
        "TRzDateTimeEdit=combobox",
        "TRzColorEdit=combobox",
        "TRzDateTimePicker=combobox",
        "TRzDBDateTimeEdit=combobox",
        "TRzDbColorEdit=combobox",
        "TRzDBDateTimePicker=combobox",
        "TLMDGroupBox=Groupbox",
        "TDBCheckboxEh=Checkbox",
        "TDBCheckboxEh=Checkbox",
        "TLMDCHECKBOX=checkbox",
        "TLMDDBCHECKBOX=checkbox",
        "TLMDRadiobutton=radiobutton",
        "TLMDCalculator=panel",
        "TLMDGROUPBOX=Panel",
        "TLMDSIMPLEPANEL=panel",
        "TLMDDBCalendar=panel",
        "TLMDButtonPanel=panel",
        "TLMDLMDCalculator=panel",
        "TLMDHeaderPanel=panel",
        "TLMDTechnicalLine=panel",
        "TLMDLMDClock=panel",
        "TLMDTrackbar=scrollbar",
        "TLMDListCombobox=combobox",
        "TLMDCheckListCombobox=combobox",
        "TLMDHeaderListCombobox=combobox",
        "TLMDImageCombobox=combobox",
        "TLMDColorCombobox=combobox",
        "TLMDFontCombobox=combobox",
        "TLMDFontSizeCombobox=combobox",
        "TLMDFontSizeCombobox=combobox",
        "TLMDPrinterCombobox=combobox",
        "TLMDDriveCombobox=combobox",
        "TLMDCalculatorComboBox=combobox",
        "TLMDTrackBarComboBox=combobox",
        "TLMDCalendarComboBox=combobox",
        "TLMDTreeComboBox=combobox",
        "TLMDRADIOGROUP=radiogroup",
        "TLMDCheckGroup=checkgroup",
        "TLMDDBRADIOGROUP=radiogroup",
        "TLMDDBCheckGroup=checkgroup",
        "TLMDCalculatorEdit=panel",
        "TLMDEDIT=edit",
        "TLMDMASKEDIT=edit",
        "TLMDBROWSEEDIT=edit",
        "TLMDEXTSPINEDIT=edit",
        "TLMDCALENDAREDIT=panel",
        "TLMDFILEOPENEDIT=edit",
        "TLMDFILESAVEEDIT=edit",
        "TLMDCOLOREDIT=edit",
        "TLMDDBEDIT=edit",
        "TLMDDBMASKEDIT=edit",
        "TLMDDBEXTSPINEDIT=edit",
        "TLMDDBSPINEDIT=edit",
        "TLMDDBEDITDBLookup=combobox",
        "TLMDEDITDBLookup=combobox",
        "TDBLookupCombobox=combobox",
        "TWWDBCombobox=Combobox",
        "TWWDBLookupCombo=combobox",
        "TWWDBCombobox=Combobox",
        "TWWKeyCombo=combobox",
        "TWWTempKeyCombo=combobox",
        "TWWDBDateTimePicker=combobox",
        "TWWRADIOGROUP=radiogroup",
        "TWWDBEDIT=edit",
        "TcxButton=bitbtn",
        "TcxDBCheckBox=checkbox",
        "TcxDBRadioGroup=radiogroup",
        "TcxRadioGroup=radiogroup",
        "TcxCheckBox=checkbox",
        "TOVCPICTUREFIELD=edit",
        "TOVCDBPICTUREFIELD=edit",
        "TOVCSLIDEREDIT=edit",
        "TOVCDBSLIDEREDIT=edit",
        "TOVCSIMPLEFIELD=edit",
        "TOVCDBSIMPLEFIELD=edit",
        "TO32DBFLEXEDIT=edit",
        "TOVCNUMERICFIELD=edit",
        "TOVCDBNUMERICFIELD=edit",
    };
    return lines;
}

std::optional<std::string> Skin3rdLookup(const std::vector<std::string>& lines,
                                         std::string_view className) {
    // The "=" belongs to the key so that a class name must match whole: "trzbutton=" matches the
    // TRzButton line but not "TRzButtonEdit=Edit". Spaces are not trimmed, so a line written "TFoo
    // = edit" does not name TFoo.
    const std::string key = Lower(className) + "=";
    for (const std::string& line : lines) {
        if (!StartsWith(Lower(line), key)) continue;
        // The key ends with the line's first "=", since a class name holds none.
        std::string kind = Lower(std::string_view(line).substr(line.find('=') + 1));
        // The limit applies to the kind alone, not to the whole line.
        if (kind.size() > 50) kind.resize(50);
        // The kind may be empty: "TFoo=" returns an empty string, not nullopt. The class then
        // counts as listed, and PainterForKind gives it no painter.
        return kind;
    }
    return std::nullopt;
}

// The names are the ones PainterForKind accepts, so a painter taken from its table can be written
// out and read back. The exceptions are "none" and "statusbar", which that table lacks; a class
// list therefore cannot ask for the status bar painter.
const char* PainterKindName(PainterKind k) {
    switch (k) {
    case PainterKind::None:
        return "none";
    case PainterKind::ComboBox:
        return "combobox";
    case PainterKind::Edit:
        return "edit";
    case PainterKind::RadioButton:
        return "radiobutton";
    case PainterKind::CheckBox:
        return "checkbox";
    case PainterKind::Panel:
        return "panel";
    case PainterKind::TrackBar:
        return "trackbar";
    case PainterKind::Button:
        return "button";
    case PainterKind::BitButton:
        return "bitbtn";
    case PainterKind::SpeedButton:
        return "speedbutton";
    case PainterKind::Tab:
        return "tab";
    case PainterKind::Progress:
        return "progress";
    case PainterKind::ScrollBar:
        return "scrollbar";
    case PainterKind::EmbedScrollBar:
        return "embedscrollbar";
    case PainterKind::Container:
        return "container";
    case PainterKind::GroupBox:
        return "groupbox";
    case PainterKind::RadioGroup:
        return "radiogroup";
    case PainterKind::CheckGroup:
        return "checkgroup";
    case PainterKind::StatusBar:
        return "statusbar";
    }
    // Reached only by a value outside the enumeration. The switch has no default label, which lets
    // a compiler warn when a new enumerator has no case.
    return "none";
}

// The comparison is exact, so the kind must already be lower-case, as Skin3rdLookup returns it;
// "Edit" would give None.
PainterKind PainterForKind(std::string_view kind, TSkinControlTypes c, bool skinHasTabImage) {
    struct Entry {
        const char* kind;
        PainterKind painter;
        std::optional<TSkinControlType> needs;
    };
    // The third column is the member that must be chosen, and it is not always the one that shares
    // the kind's name: "trackbar" and "bitbtn" go by xcButton, "radiogroup" by xcGroupBox and
    // "checkgroup" by xcPanel. "container" needs none and works with an empty set.
    static const Entry table[] = {
        {"combobox", PainterKind::ComboBox, xcCombo},
        {"edit", PainterKind::Edit, xcEdit},
        {"radiobutton", PainterKind::RadioButton, xcRadioButton},
        {"checkbox", PainterKind::CheckBox, xcCheckBox},
        {"panel", PainterKind::Panel, xcPanel},
        {"trackbar", PainterKind::TrackBar, xcButton},
        {"button", PainterKind::Button, xcButton},
        {"bitbtn", PainterKind::BitButton, xcButton},
        {"speedbutton", PainterKind::SpeedButton, xcSpeedButton},
        {"tab", PainterKind::Tab, xcTab},
        {"progress", PainterKind::Progress, xcProgress},
        {"scrollbar", PainterKind::ScrollBar, xcScrollbar},
        {"embedscrollbar", PainterKind::EmbedScrollBar, xcScrollbar},
        {"container", PainterKind::Container, std::nullopt},
        {"groupbox", PainterKind::GroupBox, xcGroupBox},
        {"radiogroup", PainterKind::RadioGroup, xcGroupBox},
        {"checkgroup", PainterKind::CheckGroup, xcPanel},
    };
    for (const Entry& e : table) {
        if (kind != e.kind) continue;
        if (e.needs && !c.Has(*e.needs)) return PainterKind::None;
        // Tabs need a second condition, an image in the skin. The parameter defaults to false, so
        // a caller that leaves it out gets no tab painter even with xcTab chosen.
        if (e.painter == PainterKind::Tab && !skinHasTabImage) return PainterKind::None;
        return e.painter;
    }
    return PainterKind::None; // "nil" and kinds the engine does not know
}

PainterKind BuiltInPainter(const ControlFacts& control, TSkinControlTypes c) {
    // A rule that matches without its member ends the search with None; later rules are not tried.
    // A status bar without xcStatusBar stays unpainted even if isPushButton were also set.
    auto need = [&](TSkinControlType m, PainterKind p) { return c.Has(m) ? p : PainterKind::None; };
    if (control.isStatusBar) return need(xcStatusBar, PainterKind::StatusBar);
    if (control.isProgressBar) return need(xcProgress, PainterKind::Progress);
    if (control.hasSystemScrollBars) return need(xcScrollbar, PainterKind::ScrollBar);
    if (control.isPushButton) return need(xcButton, PainterKind::Button);
    // The literals below are in capitals, so "TTrackBar" and "TTRACKBAR" are treated alike. The
    // flags above come first and win over the class name.
    const std::string upper = Upper(control.className);
    if (upper == "TTRACKBAR") return need(xcButton, PainterKind::TrackBar);
    if (upper == "TUPDOWN" || upper == "TSPINBUTTON") return need(xcButton, PainterKind::Button);
    if (upper == "TDATETIMEPICKER") return need(xcEdit, PainterKind::Edit);
    return PainterKind::None;
}

ControlDecision DecideControl(const ControlFacts& control, const ControlSettings& settings) {
    using R = ControlDecision::Reason;
    // Only the last two digits of the tag count: with disableTag 99, tags 99 and 1099 both switch
    // the control off, while -1 gives a remainder of -1 and does not.
    if (TagDisables(control.tag, settings.disableTag)) return {PainterKind::None, R::DisabledByTag};
    if (control.hasPainter) return {PainterKind::None, R::HasPainter};
    if (settings.skin3rd) {
        // A listed class is settled here even when its painter comes out as None. This is how a
        // "nil" line overrides a built-in rule, and why the reason is ClassList in both cases. A
        // null skin3rd skips the list altogether.
        if (auto kind = Skin3rdLookup(*settings.skin3rd, control.className))
            return {PainterForKind(*kind, settings.controls, settings.skinHasTabImage),
                    R::ClassList};
    }
    PainterKind p = BuiltInPainter(control, settings.controls);
    // NoRule also covers a control that a built-in rule recognised but whose member is not chosen.
    return {p, p == PainterKind::None ? R::NoRule : R::BuiltIn};
}

WindowDecision DecideWindow(const WindowFacts& w, TSkinControlTypes mainControls,
                            const std::optional<bool>& filter) {
    if (w.skinned) return WindowDecision::PassOver;
    // An MDI child is a child window too, but it goes on to the later tests; other children stop
    // here.
    if (w.isChild && !w.isMdiChild) return WindowDecision::PassOver;
    if (w.emptyRect) return WindowDecision::PassOver;
    // The whole tag is compared, unlike the test for controls: a form tagged 199 is not passed
    // over here.
    if (w.isProgramForm && w.formTag == 99) return WindowDecision::PassOver;
    if (w.className == "TApplication" || w.className == "TQRStandardPreview")
        return WindowDecision::PassOver;
    // The filter's answer is final in both directions, but it is asked only after the tests above,
    // so it cannot bring back a window they passed over.
    if (filter) return *filter ? WindowDecision::Skin : WindowDecision::PassOver;
    if (w.className == "SysMonthCal32") return WindowDecision::PassOver;
    if (mainControls.Has(xcFastReport) && StartsWith(w.className, "Tfr"))
        return WindowDecision::PassOver;
    return WindowDecision::Skin;
}

namespace {
constexpr int bsNone = 0, bsSingle = 1, bsSizeable = 2;
constexpr unsigned biSystemMenu = 1, biMinimize = 2, biMaximize = 4;
} // namespace

// Without a border or the system menu bit there are no buttons at all, whatever the other bits
// say. Style 1 with icons 7 gives close and minimise, style 2 with icons 7 gives all three, and a
// style above 2 gives close alone.
CaptionButtons CaptionButtonsFor(int borderStyle, unsigned icons) {
    CaptionButtons b;
    if (borderStyle == bsNone || !(icons & biSystemMenu)) return b;
    b.close = true;
    bool framed = borderStyle == bsSingle || borderStyle == bsSizeable;
    b.minimize = framed && (icons & biMinimize);
    b.maximize = CanMaximize(borderStyle, icons);
    return b;
}

// CaptionButtonsFor calls this for its maximise button, so the button and the title bar
// double-click agree. The system menu bit is tested again because this function is also called on
// its own.
bool CanMaximize(int borderStyle, unsigned icons) {
    return borderStyle == bsSizeable && (icons & biSystemMenu) && (icons & biMaximize);
}

const char* ButtonLookName(ButtonLook look) {
    switch (look) {
    case ButtonLook::Disabled:
        return "disabled";
    case ButtonLook::Pressed:
        return "pressed";
    case ButtonLook::Hot:
        return "hot";
    case ButtonLook::Default:
        return "default";
    case ButtonLook::Normal:
        return "normal";
    }
    return "normal";
}

// Focus counts as hot, so a default button that has the focus shows Hot and not Default. A
// disabled button stays Disabled even while pressed.
ButtonLook ChooseButtonLook(const ButtonState& s) {
    if (!s.enabled) return ButtonLook::Disabled;
    if (s.pressed) return ButtonLook::Pressed;
    if (s.hovered || s.focused) return ButtonLook::Hot;
    if (s.isDefault) return ButtonLook::Default;
    return ButtonLook::Normal;
}

} // namespace telvane::skin

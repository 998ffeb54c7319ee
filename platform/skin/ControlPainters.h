// The painters the skin gives child controls of a skinned form.
#pragma once

#include "SkinDraw.h"
#include "SkinRules.h"
#include "platform/ui/Control.h"

#include <memory>
#include <string>

namespace telvane::skin {

// A painter of this kind for the control, or nullptr when the engine has none for that pair
// (the control then keeps its own drawing).
std::unique_ptr<ui::ControlPainter> MakeControlPainter(PainterKind kind, ui::TControl* control,
                                                       std::shared_ptr<const LoadedSkin> skin);

// The look a skin painter shows the control in now ("hot", ...); empty when none of ours
// paints it.
std::string PainterLook(const ui::TControl* control);

} // namespace telvane::skin

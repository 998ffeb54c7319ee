#pragma once

namespace telvane {

// Makes every component class of the platform known to the layout reader.
void RegisterComponentClasses();

} // namespace telvane

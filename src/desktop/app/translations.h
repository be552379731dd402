#pragma once

class QCoreApplication;

namespace lumivox {

// Loads the toolkit's own Japanese texts (standard buttons, file dialogs, the context menus of
// text fields), so that nothing in the interface is left in English. True when they were found.
bool installToolkitTranslations(QCoreApplication& app);

} // namespace lumivox

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt's own texts (standard buttons, the print dialog, the editors' context
// menus) in Brazilian Portuguese, like every text of ours. Returns false
// when Qt's translation file is not installed; Qt then speaks English.
bool installQtTranslations();

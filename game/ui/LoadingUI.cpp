/*
 * Swaps the cover's loading line for its save error notice, skipping whichever node the screen
 * lacks.
 */
#include "game/ui/LoadingUI.h"

#include "engine/scene/Node.h"

namespace game {

void LoadingUI::ShowSaveNotOpened()
{
    if (engine::Node* loading = FindTf(GetNode(), "loadingText")) loading->SetActive(false);
    if (engine::Node* notice = FindTf(GetNode(), "saveErrorText")) notice->SetActive(true);
}

} // namespace game

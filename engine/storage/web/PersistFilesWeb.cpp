#include "engine/storage/PersistFiles.h"

#include <emscripten.h>

namespace engine {

void PersistSavedFiles()
{
    // FS.syncfs must not overlap itself: a request during a write becomes
    // one more write when it ends, so the last save always reaches the
    // database.
    EM_ASM({
        var state = Module.dgPersist || (Module.dgPersist = {busy : false, again : false});
        if (state.busy) {
            state.again = true;
            return;
        }
        state.busy = true;
        var done = function(error) {
            if (error) console.warn('drift-garage: the save could not be written to the browser storage: ' + error);
            if (state.again) {
                state.again = false;
                FS.syncfs(false, done);
            } else {
                state.busy = false;
                if (Module.dgOnPersisted) Module.dgOnPersisted();
            }
        };
        FS.syncfs(false, done);
    });
}

} // namespace engine

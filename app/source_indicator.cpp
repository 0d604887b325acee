// What the user sees of the input source: a note naming the source each switch of ours
// selected, and the status item's tooltip naming the current one, whoever switched to it.

#include <optional>
#include <string>

#include "app/app_controller.h"
#include "app/window_building.h"
#include "engine/engine_state.h"
#include "platform/api/backend.h"
#include "support/input_source_announcement.h"

namespace keyturn {

namespace {

constexpr int kNoteMilliseconds = 700;

// The name the service gives the source, else its identifier; none when it has neither.
std::optional<std::string> shownName(const std::optional<platform::InputSource>& source) {
    if (!source) {
        return std::nullopt;
    }
    if (source->localizedName && !source->localizedName->empty()) {
        return source->localizedName;
    }
    return source->identifier;
}

}  // namespace

void AppController::followCurrentInputSource() {
    platform::InputSourceService& service = *platform::backend().inputSources;
    service.watchCurrentInputSource([](const std::optional<platform::InputSource>& source) {
        if (appController) {
            appController->currentInputSourceChanged(source);
        }
    });
}

// Our own switch is told twice, by its outcome and by the service's notice: the tooltip is
// set again only when the name changed.
void AppController::currentInputSourceChanged(const std::optional<platform::InputSource>& source) {
    std::optional<std::string> name = shownName(source);
    if (name == currentSourceName_) {
        return;
    }
    currentSourceName_ = std::move(name);
    updateStatusItem();
}

// A note over a full-screen window (a film, a game, a presentation) would be in the way.
void AppController::inputSourceSelected(const platform::InputSource& source) {
    currentInputSourceChanged(source);
    if (!sourceIndicatorEnabled || !currentSourceName_ ||
        platform::backend().activeWindow->isFullScreen()) {
        return;
    }
    if (!sourceNote) {
        sourceNote = toolkit().makeNote();
    }
    sourceNote->showText(*currentSourceName_, kNoteMilliseconds);
}

}  // namespace keyturn

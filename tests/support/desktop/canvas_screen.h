#pragma once

#include "core/controllers/puzzle_controller.h"
#include "core/services/storage_service.h"
#include "desktop/canvas/puzzle_view_desktop.h"
#include "support/core/store_helpers.h"

#include <memory>

// For test classes of the canvas screen: a fresh store, the canvas controller started on it and the
// screen shown over it at the full scale.
class CanvasScreenFixture {
protected:
    CanvasScreenFixture() = default;
    ~CanvasScreenFixture() = default;
    CanvasScreenFixture(const CanvasScreenFixture&) = delete;
    CanvasScreenFixture& operator=(const CanvasScreenFixture&) = delete;

    // Fails the current test and returns false when the store cannot be opened or the window not shown.
    [[nodiscard]] bool openCanvas(int width, int height);
    void closeCanvas();

    StoreFiles m_files;
    std::unique_ptr<StorageService> m_store;
    std::unique_ptr<PuzzleController> m_controller;
    std::unique_ptr<PuzzleViewDesktop> m_view;
};

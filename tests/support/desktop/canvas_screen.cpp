/*
 * Brings up the canvas screen for a test in a fixed order: the scale is set, a store is opened on
 * fresh files, the controller is started over it, and then the view is sized, shown and awaited
 * until exposed.
 */
#include "support/desktop/canvas_screen.h"

#include "desktop/style/ui_scale.h"

#include <QtTest>

bool CanvasScreenFixture::openCanvas(int width, int height)
{
    UiScale::instance().updateForWidth(1290);
    m_store = std::make_unique<StorageService>();
    if (!m_store->init(m_files.fresh())) {
        QTest::qFail("the store did not open", __FILE__, __LINE__);
        return false;
    }
    m_controller = std::make_unique<PuzzleController>(*m_store);
    m_controller->initApp();
    m_view = std::make_unique<PuzzleViewDesktop>(*m_controller);
    m_view->resize(width, height);
    m_view->show();
    if (!QTest::qWaitForWindowExposed(m_view.get())) {
        QTest::qFail("the canvas screen was not shown", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void CanvasScreenFixture::closeCanvas()
{
    // Torn down in the reverse order of construction, since each object was built over a reference
    // to the next.
    m_view.reset();
    m_controller.reset();
    m_store.reset();
}

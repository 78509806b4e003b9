/*
 * Brings up the main window over a seeded database for tests of the personnel dialogs; the
 * constructor seeds, makes the dialogs and starts, and a test calls showWindow() itself when it
 * needs the window on screen.
 */
#pragma once

#include "appfixture.h"
#include "clock.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdprac.h"
#include "fl44.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "registerdialogs.h"

// The full edition over personnel registers seeded with rows, every personnel dialog attached, "today" fixed at
// Wednesday 16 December 2026.
struct PersonnelFixture : AppFixture, RegisterDialogs {
    PersonnelFixture(const QString& rows, bool extended) : AppFixture(Editions::halvik)
    {
        Clock::setToday(QDate(2026, 12, 16));
        seed(QStringLiteral("halvik.db"), rows);
        Dialogs d = makeDialogs(*fdb, gl.get(), RegisterDialogs::Personnel);
        gl->setFeatures({true, extended});
        start(d);
    }
    ~PersonnelFixture() { Clock::setToday({}); }
    EmployeesArea& area() { return *gl->employees(); }
    void showWindow()
    {
        gl->resize(1280, 760);
        gl->show();
        // QVERIFY leaves only this function, so a caller goes on even after the wait has failed.
        QVERIFY(QTest::qWaitForWindowExposed(gl.get()));
    }
};

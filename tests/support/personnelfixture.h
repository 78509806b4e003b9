/*
 * Builds a main window with its personnel dialogs over rows given by the test. The constructor
 * takes the steps in a fixed order: date, rows, dialogs, features and then start(), which shows
 * the form.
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

// The full edition over personnel registers seeded with rows, every personnel dialog attached, "today" fixed at
// Wednesday 16 December 2026.
struct PersonnelFixture : AppFixture {
    PersonnelFixture(const QString& rows, bool extended) : AppFixture(Editions::halvik)
    {
        // Set before the dialogs exist and the form is first shown, so that both already run under
        // the fixed date.
        Clock::setToday(QDate(2026, 12, 16));
        // Has to come before start(), which on a server case copies the rows out of the files.
        seed(QStringLiteral("halvik.db"), rows);
        dprac = std::make_unique<Tdprac>(*fdb, gl.get());
        spozn = std::make_unique<Tspozn>(*fdb, gl.get());
        l44 = std::make_unique<Tl44>(*fdb, gl.get());
        urlopy1 = std::make_unique<Turlopy1>(*fdb, gl.get());
        akta = std::make_unique<Takta>(*fdb, gl.get());
        zatrud = std::make_unique<Tzatrud>(*fdb, gl.get());
        Dialogs d;
        d.dprac = dprac.get();
        d.spozn = spozn.get();
        d.l44 = l44.get();
        d.urlopy1 = urlopy1.get();
        d.akta = akta.get();
        d.zatrud = zatrud.get();
        gl->setFeatures({true, extended});
        start(d);
    }
    ~PersonnelFixture() { Clock::setToday({}); }
    EmployeesArea& area() { return *gl->employees(); }
    void showWindow()
    {
        gl->resize(1280, 760);
        gl->show();
        // QVERIFY returns from this method only; the calling test records the failure but
        // continues.
        QVERIFY(QTest::qWaitForWindowExposed(gl.get()));
    }

    // As members of the derived struct, the dialogs are destroyed before the base destructor
    // releases the window and data module they were built with.
    std::unique_ptr<Tdprac> dprac;
    std::unique_ptr<Tspozn> spozn;
    std::unique_ptr<Tl44> l44;
    std::unique_ptr<Turlopy1> urlopy1;
    std::unique_ptr<Takta> akta;
    std::unique_ptr<Tzatrud> zatrud;
};

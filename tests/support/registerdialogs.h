#pragma once

// The registers' dialogs made up front and owned by a test, so that it can reach into them while the window
// opens them: the personnel ones, the contractor's, the vehicle card.

#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "ffdb.h"
#include "fgl.h"
#include "fl44.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "fzatrud.h"

#include <memory>

struct RegisterDialogs {
    enum Registers { Personnel = 1, Contractors = 2, Fleet = 4, All = Personnel | Contractors | Fleet };

    // The dialogs of the registers named, for the window to use.
    Dialogs makeDialogs(Tfdb& fdb, QWidget* window, int registers = All)
    {
        Dialogs d;
        if (registers & Personnel) {
            d.dprac = (dprac = std::make_unique<Tdprac>(fdb, window)).get();
            d.spozn = (spozn = std::make_unique<Tspozn>(fdb, window)).get();
            d.l44 = (l44 = std::make_unique<Tl44>(fdb, window)).get();
            d.urlopy1 = (urlopy1 = std::make_unique<Turlopy1>(fdb, window)).get();
            d.akta = (akta = std::make_unique<Takta>(fdb, window)).get();
            d.zatrud = (zatrud = std::make_unique<Tzatrud>(fdb, window)).get();
        }
        if (registers & Contractors)
            d.dkontr = (dkontr = std::make_unique<Tdkontr>(fdb, window)).get();
        if (registers & Fleet)
            d.dauta = (dauta = std::make_unique<Tdauta>(fdb, window)).get();
        return d;
    }

    std::unique_ptr<Tdprac> dprac;
    std::unique_ptr<Tspozn> spozn;
    std::unique_ptr<Tl44> l44;
    std::unique_ptr<Turlopy1> urlopy1;
    std::unique_ptr<Takta> akta;
    std::unique_ptr<Tzatrud> zatrud;
    std::unique_ptr<Tdkontr> dkontr;
    std::unique_ptr<Tdauta> dauta;
};

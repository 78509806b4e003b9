#pragma once

#include "appfixture.h"
#include "contractorsarea.h"
#include "editionprofile.h"
#include "fdkontr.h"

#include <QFile>
#include <functional>

// A Halvik QZ window on the contractors' page, with the contractor dialog; `prepare` readies the installation
// folder (rows, a setting file) before the window starts.
struct ContractorsWindow : AppFixture {
    explicit ContractorsWindow(bool extended, const std::function<void(ContractorsWindow&)>& prepare = {})
        : AppFixture(Editions::halvik)
    {
        if (prepare)
            prepare(*this);
        dkontr = std::make_unique<Tdkontr>(*fdb, gl.get());
        Dialogs d;
        d.dkontr = dkontr.get();
        gl->setFeatures({true, extended});
        start(d);
        gl->showWorkArea(2);
    }
    ContractorsArea& area() { return *gl->contractors(); }
    // A file in the installation folder, as the user would have it to import.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    std::unique_ptr<Tdkontr> dkontr;
};

#pragma once

#include <QtPlugin>

class QWidget;

// The embedded browser lives in a plugin of its own, loaded on the first web link: linking the browser engine
// into the program would cost every start some 85 MB for a feature most sessions never use. The widget made
// has the property "url" (read and written) and the signal loadFinished(bool).
class BrowserFactory
{
public:
    virtual ~BrowserFactory() = default;
    virtual QWidget* createBrowser(QWidget* parent) = 0;
};

#define BrowserFactory_iid "pl.rendo.Rendo2.BrowserFactory/1.0"
Q_DECLARE_INTERFACE(BrowserFactory, BrowserFactory_iid)

// The plugin with the embedded browser: a plain QWebEngineView.
#include "browserplugin.h"

#include <QObject>
#include <QWebEngineView>

class WebEngineBrowser final : public QObject, public BrowserFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BrowserFactory_iid)
    Q_INTERFACES(BrowserFactory)
public:
    QWidget* createBrowser(QWidget* parent) override { return new QWebEngineView(parent); }
};

#include "browserplugin.moc"

// The demo installation and its document server, for "make run".
//
//   rendo-demo install <demo sources> <folder>
//   rendo-demo serve <demo sources> <port>
#include "demoinstallation.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.value(1) == QLatin1String("install") && args.size() == 4) {
        buildDemoInstallation(args[2], args[3]);
        return 0;
    }
    if (args.value(1) == QLatin1String("serve") && args.size() == 4) {
        // Lives on main's stack, so its destructor stops the server thread once exec() has
        // returned.
        DemoServer server(args[2]);
        // toInt() gives 0 for text that is not a number, and start() takes 0 as a request for a
        // free port, so the message below prints the returned port.
        const int port = server.start(args[3].toInt());
        if (port == 0) {
            QTextStream(stderr) << "rendo-demo: cannot listen on 127.0.0.1:" << args[3] << '\n';
            return 1;
        }
        out << "rendo-demo: serving documents on http://127.0.0.1:" << port << "/\n";
        // exec() blocks, so without the flush the address could stay in the buffer until the
        // server ends.
        out.flush();
        std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
        std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
        return app.exec();
    }
    QTextStream(stderr) << "usage: rendo-demo install <sources> <folder> | rendo-demo serve <sources> <port>\n";
    return 2;
}

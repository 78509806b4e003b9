// The baseline of the idle-memory and start-up benchmarks: a bare Qt table window over the catalogue file, all rows
// fetched. With --all FILE…, every table of each file is read whole into a model of its own, as the program reads
// every register, and the window shows the first file's catalogue.
#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTableView>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    const bool all = !files.isEmpty() && files.first() == QLatin1String("--all");
    if (all)
        files.removeFirst();
    std::vector<std::unique_ptr<QSqlQueryModel>> models;
    for (const QString& file : files) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), file);
        db.setDatabaseName(file);
        db.open();
        QStringList tables = all ? db.tables() : QStringList{QStringLiteral("dokumenty")};
        if (tables.removeAll(QStringLiteral("dokumenty")) > 0 || !all)
            tables.prepend(QStringLiteral("dokumenty")); // the one shown
        for (const QString& table : tables) {
            auto model = std::make_unique<QSqlQueryModel>();
            model->setQuery(QStringLiteral("select * from \"%1\"").arg(table), db);
            while (model->canFetchMore())
                model->fetchMore();
            models.push_back(std::move(model));
        }
        if (!all)
            break;
    }
    QTableView view;
    if (!models.empty())
        view.setModel(models.front().get());
    view.resize(1200, 700);
    view.show();
    return app.exec();
}

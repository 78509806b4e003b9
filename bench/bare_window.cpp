// The baseline of the idle-memory benchmark: a bare Qt table window over the catalogue file, all rows fetched.
#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTableView>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(app.arguments().value(1));
    db.open();
    QSqlQueryModel model;
    model.setQuery(QStringLiteral("select * from dokumenty"), db);
    while (model.canFetchMore())
        model.fetchMore();
    QTableView view;
    view.setModel(&model);
    view.resize(1200, 700);
    view.show();
    return app.exec();
}

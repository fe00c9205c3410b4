#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Zelbor 20plus"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Interface Zelbor / Mobile"));
    window.show();
    return app.exec();
}

#pragma once
// The offscreen session of ./run on a machine without a display: the program signs in as
// usual and, on the way, saves a picture of the login panel, the signed-in main window,
// the connection settings and the registration window into one folder, then ends.

#include <QObject>
#include <QString>
#include <QStringList>

class TQeLuForm;

class ScreenshotTour : public QObject {
    Q_OBJECT
public:
    ScreenshotTour(TQeLuForm& form, QString folder);

    const QStringList& saved() const { return m_saved; }

signals:
    void finished(bool complete);

private:
    void save(QWidget* window, const QString& name);
    void atMainPanel();

    TQeLuForm& m_form;
    QString m_folder;
    QStringList m_saved;
    bool m_loginSaved = false;
};

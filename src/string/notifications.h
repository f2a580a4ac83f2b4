#pragma once

#include <QObject>
#include <QString>

/// A process-wide notification centre: windows post a named notification, the string listens.
class Notifications : public QObject
{
    Q_OBJECT

public:
    static Notifications& center();
    void post(const QString& name) { emit posted(name); }

    /// Keep only the two end nails and lay the string out again.
    static inline const QString removeNails = QStringLiteral("Strandel.removeNails");
    /// Remove every nail: the string goes back to its first-launch place and shape.
    static inline const QString resetString = QStringLiteral("Strandel.resetString");

signals:
    void posted(const QString& name);
};

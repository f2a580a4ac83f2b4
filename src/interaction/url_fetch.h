#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class QNetworkAccessManager;

/// Fetches the files behind dropped links that aren't on this machine (a picture dragged out of
/// a web page, a file a program only promises), each into its own file in one fresh folder.
///
/// Everything runs on the main thread: the network answers arrive through the event loop and
/// each finished download is reported through `delivered` there. A download larger than the cap
/// is stopped and reported as failed; so is anything the network refuses. The fetch deletes
/// itself after its last report, and a fetch destroyed early (with its parent) cancels what is
/// still running and reports nothing more.
class UrlFetch : public QObject
{
    Q_OBJECT

public:
    /// `index` is the link's place in the drop; `file` the downloaded file, which the receiver
    /// owns and removes, or empty when the download failed.
    using Delivered = std::function<void(int index, const QString& file)>;

    /// Fetches `urls` into `folder` (created, with its parents, when missing), at most
    /// `maxBytes` each.
    UrlFetch(const QList<QUrl>& urls, const QString& folder, qint64 maxBytes, Delivered delivered,
             QObject* parent);
    ~UrlFetch() override;

    /// Downloads never allowed more than this (a photo of 100 MB is already far beyond any camera).
    static constexpr qint64 defaultMaxBytes = 100LL * 1024 * 1024;

private:
    void start(int index, const QUrl& url);
    void finished();

    QNetworkAccessManager* net_;
    QString folder_;
    qint64 maxBytes_;
    Delivered delivered_;
    int running_ = 0;
    std::vector<std::shared_ptr<QFile>> files_;
};

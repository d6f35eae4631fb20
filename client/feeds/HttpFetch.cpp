/*
 * Performs one HTTP(S) GET with libcurl on the calling thread and reports the body, the validators
 * and the status in a Result. A Transfer record shared with the callbacks collects the body under
 * a size cap and keeps the ETag and Last-Modified of the final response. It also holds flags for a
 * stop, a read time-out, an oversized body and a refused address. After curl_easy_perform returns,
 * get() turns the first flag set, in that order, into the error text. Stored validators are sent
 * as conditional headers, and a 304 answer to them counts as success with notModified set.
 */
#include "feeds/HttpFetch.h"

#include <curl/curl.h>

#include <QElapsedTimer>

#include <sys/socket.h>

#include <algorithm>
#include <mutex>

namespace feeds {

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    // std::call_once makes the global init run once per process, even when several threads fetch
    // at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lives on get()'s stack for one transfer; each callback receives a pointer to it as its user
// data.
struct Transfer {
    CURL* curl = nullptr;
    QByteArray body;
    qint64 maxBodyBytes = 0;
    bool tooLarge = false;
    int readTimeoutMs = 0;
    QElapsedTimer sinceLastByte;
    curl_off_t lastReceived = -1;
    bool timedOut = false;
    std::stop_token stop;
    bool stopped = false;
    QByteArray etag;
    QByteArray lastModified;
    const std::function<bool(const QHostAddress&)>* addressAllowed = nullptr;
    bool addressRefused = false;
};

curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address)
{
    auto* transfer = static_cast<Transfer*>(user);
    // Only sockets for the connection to the peer are checked. Returning CURL_SOCKET_BAD makes
    // libcurl fail that connection, and the flag lets get() name the reason.
    if (purpose == CURLSOCKTYPE_IPCXN && transfer->addressAllowed
        && !(*transfer->addressAllowed)(QHostAddress(&address->addr))) {
        transfer->addressRefused = true;
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype, address->protocol);
}

// Keeps the validators of the last answer (a redirect's headers come first and are dropped
// when the next status line arrives).
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Header lines arrive with their line ending; trimming removes it, and the blank line that
    // ends the headers matches no rule below.
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        transfer->etag.clear();
        transfer->lastModified.clear();
        return bytes;
    }
    const qsizetype colon = line.indexOf(':');
    // Lines without a name before the colon are skipped. Names are compared in lower case because
    // header names are not case-sensitive.
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "etag") {
            transfer->etag = line.mid(colon + 1).trimmed();
        } else if (name == "last-modified") {
            transfer->lastModified = line.mid(colon + 1).trimmed();
        }
    }
    return bytes;
}

bool headerValueIsSafe(const QByteArray& value)
{
    // NUL is refused as well as line breaks.
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

constexpr qint64 kTrustedLength = 2 * 1024 * 1024;

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // With a cap of 1,000,000 bytes, 999,000 bytes held and 2,000 more arriving, needed is
    // 1,001,000. Returning CURL_WRITEFUNC_ERROR ends the transfer.
    const qint64 needed = transfer->body.size() + static_cast<qint64>(bytes);
    if (needed > transfer->maxBodyBytes) {
        transfer->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (needed > transfer->body.capacity()) {
        // An announced length up to kTrustedLength (nearly every feed) is reserved at once,
        // so the body lands in one buffer of its own size. A larger one is believed only as
        // the data comes: the buffer doubles, up to the announced length. A server that
        // announces much and sends little thus holds at most kTrustedLength here.
        curl_off_t length = -1;
        const bool announced
            = curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK
            && length >= needed;
        // Without a usable length, the buffer grows to at least what is needed and otherwise
        // doubles. With 5 MB announced and an empty buffer, a first chunk of 16 KB reserves 16 KB.
        // With 1 MB announced, 1 MB is reserved at once.
        qint64 capacity = std::max<qint64>(needed, 2 * static_cast<qint64>(transfer->body.capacity()));
        if (announced && length <= kTrustedLength) {
            capacity = length;
        } else if (announced) {
            capacity = std::min<qint64>(capacity, length);
        }
        // The reservation never exceeds the body cap.
        transfer->body.reserve(static_cast<qsizetype>(std::min(capacity, transfer->maxBodyBytes)));
    }
    transfer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// Called about once a second even when nothing arrives, so it also serves as the read
// time-out: libcurl's own time-outs count the whole transfer or an average speed.
int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->stop.stop_requested()) {
        transfer->stopped = true;
        // A nonzero return makes libcurl abort the transfer.
        return 1;
    }
    // Bytes sent count as activity too, so a slow upload does not count as idle.
    const curl_off_t seen = received + sent;
    if (seen != transfer->lastReceived) {
        transfer->lastReceived = seen;
        transfer->sinceLastByte.restart();
        return 0;
    }
    // The idle time is measured from the last change in the counts, or from the start set in
    // get().
    if (transfer->sinceLastByte.elapsed() >= transfer->readTimeoutMs) {
        transfer->timedOut = true;
        return 1;
    }
    return 0;
}

void applyProxy(CURL* curl, const ConnectionSettings& proxy)
{
    // Used when no proxy is wanted or the proxy host is empty.
    if (!proxy.usesProxy() || proxy.proxyHost.isEmpty()) {
        // An empty proxy also keeps libcurl from reading http_proxy from the environment.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        return;
    }
    // libcurl copies string options when they are set, so these temporary byte arrays may go out
    // of scope.
    const QByteArray host = proxy.proxyHost.toUtf8();
    curl_easy_setopt(curl, CURLOPT_PROXY, host.constData());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.proxyPort));
    if (proxy.usesSocks5()) {
        // The proxy resolves the feed's host name, as a SOCKS5 client usually lets it.
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_SOCKS5_HOSTNAME));
    } else {
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        // Basic authentication is offered only to an HTTP proxy.
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
    if (proxy.proxyNeedsAuth) {
        const QByteArray user = proxy.proxyUserName.toUtf8();
        const QByteArray password = proxy.proxyPassword.toUtf8();
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.constData());
    }
}

} // namespace

HttpFetch::Result HttpFetch::get(const QString& url, const Options& options, std::stop_token stop)
{
    initCurlOnce();
    Result result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = QStringLiteral("cannot create an HTTP client");
        return result;
    }
    Transfer transfer;
    transfer.curl = curl;
    transfer.maxBodyBytes = options.maxBodyBytes;
    transfer.readTimeoutMs = options.readTimeoutMs;
    transfer.stop = std::move(stop);
    transfer.sinceLastByte.start();

    const QByteArray address = url.toUtf8();
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals, which time-outs in a multi-threaded program need.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Qelu");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
    // Only http and https are allowed, for the first request and for every redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty string offers every encoding this libcurl supports and decodes the answer before
    // onData sees it.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    applyProxy(curl, options.proxy);
    // The address check applies only without a proxy, because with a proxy the socket goes to the
    // proxy and not to the feed's host.
    if (options.addressAllowed && !(options.proxy.usesProxy() && !options.proxy.proxyHost.isEmpty())) {
        transfer.addressAllowed = &options.addressAllowed;
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &transfer);
    }
    // Validators come from an earlier answer; one with a line break would add headers.
    curl_slist* headers = nullptr;
    if (!options.ifNoneMatch.isEmpty() && headerValueIsSafe(options.ifNoneMatch)) {
        // A validator that fails the check is left out without an error.
        headers = curl_slist_append(headers, ("If-None-Match: " + options.ifNoneMatch).constData());
    }
    if (!options.ifModifiedSince.isEmpty() && headerValueIsSafe(options.ifModifiedSince)) {
        headers = curl_slist_append(headers, ("If-Modified-Since: " + options.ifModifiedSince).constData());
    }
    if (headers) {
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }

    const CURLcode code = curl_easy_perform(curl);
    // The header list is freed only after perform, because libcurl uses it during the transfer.
    curl_slist_free_all(headers);
    // The status is read before cleanup; after a failed transfer it may be 0.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    curl_easy_cleanup(curl);

    // The order matters: a stop, a refused address, a time-out or an oversized body each also
    // makes perform fail, and these flags name the cause better than libcurl's code.
    if (transfer.stopped) {
        result.error = QStringLiteral("stopped");
    } else if (transfer.addressRefused) {
        result.error = QStringLiteral("the address is inside the local network");
    } else if (transfer.timedOut) {
        result.error = QStringLiteral("no data for %1 ms").arg(options.readTimeoutMs);
    } else if (transfer.tooLarge) {
        result.error = QStringLiteral("the answer is larger than %1 bytes").arg(options.maxBodyBytes);
    } else if (code != CURLE_OK) {
        // libcurl's detailed message is preferred, then the generic text for the code.
        result.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
    } else if (result.httpStatus == 304
        && (!options.ifNoneMatch.isEmpty() || !options.ifModifiedSince.isEmpty())) {
        result.ok = true;
        result.notModified = true;
        result.etag = transfer.etag.isEmpty() ? options.ifNoneMatch : transfer.etag;
        result.lastModified
            = transfer.lastModified.isEmpty() ? options.ifModifiedSince : transfer.lastModified;
        return result;
    } else if (result.httpStatus < 200 || result.httpStatus >= 300) {
        result.error = QStringLiteral("HTTP status %1").arg(result.httpStatus);
    } else {
        result.ok = true;
        result.body = std::move(transfer.body);
        result.etag = std::move(transfer.etag);
        result.lastModified = std::move(transfer.lastModified);
        return result;
    }
    return result;
}

} // namespace feeds

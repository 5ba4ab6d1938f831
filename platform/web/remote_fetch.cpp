// Remote answers over the browser's own asynchronous fetch: the request never
// holds a frame, and its answer arrives on the main thread.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>

#include "platform/desktop/remote_source.h"

namespace engine::sdk {
namespace {

struct Request {
    std::function<void(const FetchResult&)> done;
    std::string shown;  // the source as the log names it
};

void Answered(emscripten_fetch_t* fetch) {
    std::unique_ptr<Request> request(static_cast<Request*>(fetch->userData));
    FetchResult result;
    result.status = fetch->status;
    if (fetch->status == 0) {
        result.error = "no answer from " + request->shown;
    } else if (fetch->status < 200 || fetch->status > 299) {
        result.error = "HTTP " + std::to_string(fetch->status) + " from " + request->shown;
    } else if (fetch->numBytes > kMaxAnswerBytes) {
        result.error = "the answer is larger than " + std::to_string(kMaxAnswerBytes) + " bytes";
    } else {
        result.ok = true;
        result.body.assign(fetch->data, size_t(fetch->numBytes));
    }
    emscripten_fetch_close(fetch);
    request->done(result);
}

}  // namespace

class PageFetch final : public HttpTransport {
public:
    bool Blocking() const override { return false; }
    void Get(const RemoteSource& source, std::function<void(const FetchResult&)> done) override;
    // The browser ends its own requests with the page; none block an exit.
    void AbandonAll() override {}
};

void PageFetch::Get(const RemoteSource& source, std::function<void(const FetchResult&)> done) {
    std::string url = source.ToString();
    // The page's own server is asked by path, so an https page asks over https too.
    std::string hostPort = source.host + (source.port == 80 ? "" : ":" + std::to_string(source.port));
    if (EM_ASM_INT({ return location.host === UTF8ToString($0); }, hostPort.c_str())) url = source.path;

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = unsigned((source.connectTimeout + source.readTimeout).count());
    attr.userData = new Request{std::move(done), source.ToString()};
    attr.onsuccess = Answered;
    attr.onerror = Answered;
    emscripten_fetch(&attr, url.c_str());
}

std::unique_ptr<HttpTransport> MakePageFetch() { return std::make_unique<PageFetch>(); }

}  // namespace engine::sdk

// A RECORD client (see recording.h): one connection records, in a thread of
// its own, blocked in XRecordEnableContext; another one controls it.
#include "recording.h"

#include <cstring>

ProtocolRecording::ProtocolRecording(const std::string& display_name) {
    control_ = XOpenDisplay(display_name.c_str());
    data_ = XOpenDisplay(display_name.c_str());
    int major = 0, minor = 0;
    if (!control_ || !data_) {
        failure_ = "cannot open display " + display_name;
        return;
    }
    if (!XRecordQueryVersion(control_, &major, &minor)) {
        failure_ = "the server has no RECORD extension";
        return;
    }
    XRecordRange* range = XRecordAllocRange();
    range->core_requests.first = 1;
    range->core_requests.last = 127;
    XRecordClientSpec clients = XRecordFutureClients;
    context_ = XRecordCreateContext(control_, XRecordFromServerTime, &clients, 1, &range, 1);
    XFree(range);
    XSync(control_, False);
    if (!context_) {
        failure_ = "cannot create a RECORD context";
        return;
    }
    thread_ = std::thread([this] {
        XRecordEnableContext(
            data_, context_,
            [](XPointer self, XRecordInterceptData* data) {
                reinterpret_cast<ProtocolRecording*>(self)->take(data);
            },
            reinterpret_cast<XPointer>(this));
    });
}

ProtocolRecording::~ProtocolRecording() {
    stop();
    if (context_) XRecordFreeContext(control_, context_);
    if (data_) XCloseDisplay(data_);
    if (control_) XCloseDisplay(control_);
}

void ProtocolRecording::stop() {
    if (!thread_.joinable()) return;
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    thread_.join();
}

std::vector<RecordedRequest> ProtocolRecording::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void ProtocolRecording::take(XRecordInterceptData* data) {
    if (data->category == XRecordFromClient && data->data_len >= 1) {
        const unsigned char* bytes = data->data;
        RecordedRequest r{static_cast<std::uint32_t>(data->id_base), bytes[0], 0,
                          static_cast<std::uint32_t>(data->server_time)};
        if (data->data_len >= 2) std::memcpy(&r.first_word, bytes + 4, 4);  // data_len counts 4-byte units
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(r);
    }
    XRecordFreeData(data);
}

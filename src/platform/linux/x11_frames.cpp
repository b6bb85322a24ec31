#include "platform/linux/x11_frames.hpp"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>

#include <thread>

namespace quarn {

namespace {

constexpr std::chrono::milliseconds kPollPeriod{16};

bool checked(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  xcb_generic_error_t* error = xcb_request_check(c, cookie);
  std::free(error);
  return error == nullptr;
}

// A System V segment the server writes each grab into.
class SharedImage {
 public:
  ~SharedImage() {
    if (segment_ != XCB_NONE) xcb_shm_detach(c_, segment_);
    if (data_) shmdt(data_);
  }
  bool attach(xcb_connection_t* c, std::size_t bytes) {
    c_ = c;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* at = shmat(id, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    data_ = static_cast<std::uint8_t*>(at);
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    const bool attached = checked(c, xcb_shm_attach_checked(c, segment, id, 0));
    // Marked for removal now: it goes when both sides have let go.
    shmctl(id, IPC_RMID, nullptr);
    if (attached) segment_ = segment;
    return attached;
  }
  xcb_shm_seg_t segment() const { return segment_; }
  const std::uint8_t* data() const { return data_; }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_shm_seg_t segment_ = XCB_NONE;
  std::uint8_t* data_ = nullptr;
};

class X11WindowFrames final : public WindowFrames {
 public:
  X11WindowFrames(const X11Display& display, xcb_window_t window)
      : d_(display), c_(display.connection()), window_(window) {}

  ~X11WindowFrames() override {
    if (damage_ != XCB_NONE) xcb_damage_destroy(c_, damage_);
    if (pixmap_ != XCB_NONE) xcb_free_pixmap(c_, pixmap_);
    if (redirected_) xcb_composite_unredirect_window(c_, window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c_, window_, XCB_CW_EVENT_MASK, &none);
    xcb_flush(c_);
  }

  Status start() {
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window_), nullptr));
    if (!geometry) return fail(Error::msg("Capture lost the window."));
    if (geometry->depth != 24 && geometry->depth != 32)
      return fail(Error::msg("Capture reads only true-colour windows."));
    size_ = {geometry->width, geometry->height};
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, window_, XCB_CW_EVENT_MASK, &events);
    if (d_.has_composite()) {
      redirected_ = checked(
          c_, xcb_composite_redirect_window_checked(c_, window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
      if (redirected_) {
        const xcb_pixmap_t pixmap = xcb_generate_id(c_);
        if (checked(c_, xcb_composite_name_window_pixmap_checked(c_, window_, pixmap)))
          pixmap_ = pixmap;
      }
    }
    if (d_.has_shm()) shared_.emplace().attach(c_, std::size_t{size_.width} * size_.height * 4);
    if (shared_ && shared_->segment() == XCB_NONE) shared_.reset();
    if (auto base = d_.damage_events()) {
      damage_event_ = *base + XCB_DAMAGE_NOTIFY;
      const xcb_damage_damage_t damage = xcb_generate_id(c_);
      // Each draw is reported on its own (the server keeps no region for
      // us to repair), so when a report was sent tells whether the last
      // picture already holds what it reports.
      if (checked(c_, xcb_damage_create_checked(c_, damage, window_,
                                                XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES)))
        damage_ = damage;
      // A window just redirected holds only what was on the screen: an
      // obscured part is its own again once it next draws, so what the
      // redirection itself reported, before this request, is let go.
      if (damage_ != XCB_NONE) {
        news_from_ = xcb_no_operation(c_).sequence;
        xcb_flush(c_);
        drawn_ = false;
      }
    }
    return ok();
  }

  VideoSize size() const override { return size_; }

  FrameChange wait_for_change(std::chrono::milliseconds wait) override {
    take_events();
    if (resized_) return FrameChange::Resized;
    if (damage_ == XCB_NONE) {
      std::this_thread::sleep_for(std::min(wait, kPollPeriod));
      take_events();
      return resized_ ? FrameChange::Resized : FrameChange::Drawn;
    }
    if (!drawn_) {
      pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(wait.count()));
      take_events();
    }
    if (resized_) return FrameChange::Resized;
    return drawn_ ? FrameChange::Drawn : FrameChange::None;
  }

  Result<FrameView> grab() override {
    // What is drawn after the server takes the picture is news for the
    // next; what it reported before is in this one, however late we read
    // the report.
    drawn_ = false;
    const xcb_drawable_t source = pixmap_ != XCB_NONE ? pixmap_ : window_;
    const auto w = static_cast<std::uint16_t>(size_.width);
    const auto h = static_cast<std::uint16_t>(size_.height);
    const std::uint32_t stride = size_.width * 4;
    if (shared_) {
      auto cookie = xcb_shm_get_image(c_, source, 0, 0, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                      shared_->segment(), 0);
      news_from_ = cookie.sequence;
      XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c_, cookie, nullptr));
      if (!reply) return fail(Error::msg("Capture couldn't read the window."));
      return FrameView{shared_->data(), stride, size_};
    }
    auto cookie = xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, source, 0, 0, w, h, ~0u);
    news_from_ = cookie.sequence;
    image_.reset(xcb_get_image_reply(c_, cookie, nullptr));
    if (!image_ || static_cast<std::size_t>(xcb_get_image_data_length(image_.get())) <
                       std::size_t{stride} * size_.height)
      return fail(Error::msg("Capture couldn't read the window."));
    return FrameView{xcb_get_image_data(image_.get()), stride, size_};
  }

 private:
  // An event carries the number of the last request of ours the server had
  // handled when it sent it: a report numbered for the read or later came
  // after the picture was taken.
  bool news(const xcb_generic_event_t& event) const {
    return static_cast<std::int32_t>(event.full_sequence - news_from_) >= 0;
  }

  void take_events() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      const std::uint8_t type = event->response_type & 0x7f;
      if (damage_event_ && type == *damage_event_) {
        if (news(*event)) drawn_ = true;
      } else if (type == XCB_CONFIGURE_NOTIFY) {
        const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        if (configure->window == window_ &&
            (configure->width != size_.width || configure->height != size_.height))
          resized_ = true;
      }
      std::free(event);
    }
  }

  const X11Display& d_;
  xcb_connection_t* c_;
  xcb_window_t window_;
  VideoSize size_;
  bool redirected_ = false;
  xcb_pixmap_t pixmap_ = XCB_NONE;
  std::optional<SharedImage> shared_;
  std::optional<std::uint8_t> damage_event_;
  xcb_damage_damage_t damage_ = XCB_NONE;
  std::uint32_t news_from_ = 0;  // a report numbered for this request or later is news
  XcbReply<xcb_get_image_reply_t> image_;
  bool drawn_ = true;
  bool resized_ = false;
};

}  // namespace

Result<std::unique_ptr<WindowFrames>> start_window_frames(const X11Display& display,
                                                          xcb_window_t window) {
  auto frames = std::make_unique<X11WindowFrames>(display, window);
  TRY(frames->start());
  return std::unique_ptr<WindowFrames>(std::move(frames));
}

}  // namespace quarn

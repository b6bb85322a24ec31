/*
 * Registers each request with one transfer set, under handlers that gather its head and body into
 * a record of its own. It then polls until every record holds an end, and turns the records into
 * answers in request order. The id map leads from a finished transfer back to its record.
 */
#include "net/send_together.hpp"

#include <map>
#include <memory>

namespace quarn {

std::vector<Result<HttpResponse>> send_together(const HttpClient& client,
                                                const std::vector<HttpRequest>& requests) {
  struct Pending {
    explicit Pending(const HttpRequest& req, std::uint64_t limit) : body(req.url, limit) {}
    BoundedBody body;
    HttpHead head;
    std::optional<Result<StreamEnd>> end;
  };
  TransferSet set(client, requests.size());
  std::vector<std::unique_ptr<Pending>> pending;
  std::map<TransferSet::Id, Pending*> by_id;
  for (const auto& req : requests) {
    // Held by pointer, so the reference the handlers capture stays good when the vector grows.
    auto& p = *pending.emplace_back(std::make_unique<Pending>(req, client.config().body_limit));
    StreamHandlers h;
    h.on_head = [&p](const HttpHead& head) {
      p.head = head;
      return p.body.admit(head);
    };
    h.on_chunk = [&p](std::string_view chunk) { return p.body.append(chunk); };
    by_id[set.add(req, std::move(h))] = &p;
  }
  for (std::size_t left = requests.size(); left > 0;)
    for (auto& done : set.poll(std::chrono::milliseconds(1000))) {
      auto it = by_id.find(done.id);
      // An unknown id or a second end is not counted, so `left` falls once per request.
      if (it == by_id.end() || it->second->end) continue;
      it->second->end = std::move(done.result);
      --left;
    }
  std::vector<Result<HttpResponse>> out;
  for (auto& p : pending) {
    if (!*p->end) {
      out.push_back(fail(p->end->error()));
    } else if (p->body.error) {
      out.push_back(fail(*p->body.error));
    } else {
      HttpResponse resp;
      // Assigns the head part alone; the body follows separately.
      static_cast<HttpHead&>(resp) = std::move(p->head);
      resp.body = std::move(p->body.text);
      out.push_back(std::move(resp));
    }
  }
  return out;
}

}  // namespace quarn

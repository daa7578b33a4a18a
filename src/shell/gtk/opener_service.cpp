// plugin:opener on this desktop: the default handler and the file manager.

#include "shell/gtk/reveal.hpp"
#include "shell/gtk/services.hpp"
#include "shell/opener.hpp"
#include "support/utf8.hpp"

namespace shell::gtk {
namespace {

class GtkOpener final : public OpenerService {
protected:
    std::optional<std::string> open_url_with_default(const std::string& url) override {
        return open_with_default_handler(url);
    }

    void reveal_items(const std::vector<std::string>& paths,
                      std::function<void(std::optional<std::string>)> done) override {
        // The page's paths carry stray bytes escaped.
        std::vector<std::string> native;
        for (const std::string& path : paths) native.push_back(support::unescape_path_bytes(path));
        gtk::reveal_items(native, std::move(done));
    }
};

}  // namespace

std::unique_ptr<Service> make_opener_service() { return std::make_unique<GtkOpener>(); }

}  // namespace shell::gtk

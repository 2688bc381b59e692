/*
 * Builds the element tree of one addon card. view_addon_card derives the CardFacts and the
 * installed addons that depend on this one, then stacks a header row (title badges, repair, source
 * pick, install or progress area, clean and uninstall), the description, the version line, the
 * links, the folders line, the dependents and the missing dependencies. Each acting control sends
 * an AddonsMessage, and its press is left empty when can_act, a running action, a running or
 * finished install, or a running game forbids the action. The file also supplies the style
 * functions for the source-link button, the trash button and its icon.
 */
#include "src/addons/card_view.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "core/addons/sources.h"
#include "core/saved_variables.h"
#include "core/text.h"
#include "src/addons/card_facts.h"
#include "src/addons/plan.h"
#include "src/addons/saved_summary.h"
#include "src/addons/texts.h"
#include "src/errors.h"
#include "src/i18n.h"
#include "src/views/helpers.h"
#include "src/views/icons.h"
#include "src/views/styles.h"
#include "src/views/theme.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

using El = tk::Element<AddonsMessage>;

// Every link on the card, web or source, is opened through OpenFolder with the address as given.
AddonsMessage open(std::string address) { return addons_msg::OpenFolder{std::move(address)}; }

// A tooltip whose bubble holds a small text: size `size`, padding `padding`, at most `max_width` wide.
template <class E>
tk::Tooltip<tk::message_of_t<E>> small_tooltip(E control, std::string tip, float size, tk::Padding padding,
                                               float max_width) {
  // The bubble sits below the control and wraps at max_width.
  return tooltip(std::move(control), tooltip_text(std::move(tip), size), tk::tooltip::Position::Bottom)
      .padding(padding)
      .max_width(max_width)
      .style(style::tooltip_bubble);
}

tk::TextWidget muted(std::string line, float size) { return text(std::move(line)).size(size).style(style::muted_text); }

// tone picks the badge colour from the strong_badge styles.
El badge_text(std::string label, std::uint8_t tone) {
  return container(text(std::move(label)).size(12)).padding(tk::Padding(2, 8)).style(style::strong_badge(tone));
}

El with_hint(El badge, std::string hint) { return view_with_tooltip(std::move(badge), std::move(hint)); }

// A gold badge button that opens `address`, its address in a small tooltip.
El source_link(const std::string& label, const std::string& address) {
  // The label gets an arrow appended; the tooltip shows the full address, wrapping at 360 pixels.
  auto link = button(text(fmt::format("{} \u2197", label)).size(12))
                  .padding(tk::Padding(2, 8))
                  .style(source_link_style)
                  .on_press(open(address));
  return small_tooltip(std::move(link), address, 12, tk::Padding(4, 8), 360);
}

El web_link(const std::string& label, const std::string& address) {
  return button(text(message_text_with("card-link", {{"label", label}})).size(13))
      .padding(0)
      .style(style::text_button)
      .on_press(open(address));
}

// A source id the catalog does not list is shown as the raw id.
std::string source_name(const Catalog& catalog, const std::string& id) {
  const core::Source* source = core::find_catalog_source(catalog.sources, id);
  return source ? source->name : id;
}

// The names of `addons`, as the card shows them.
std::vector<std::string> display_names(std::span<const core::InstalledAddon* const> addons) {
  std::vector<std::string> names;
  for (const auto* addon : addons) names.push_back(core::addon_display_name(*addon));
  return names;
}

struct Dependents {
  std::vector<std::string> required_by;
  std::vector<std::string> optionally_used_by;
};

// required_by lists every required dependent; optionally_used_by takes the names
// next_unlisted_addon_name yields from both lists, advancing position, until it yields none.
Dependents dependents_of(std::span<const core::InstalledAddon> installed, const core::InstalledAddon& addon) {
  const auto required = core::collect_dependents(installed, addon, core::DependencyList::Required);
  const auto optional = core::collect_dependents(installed, addon, core::DependencyList::Optional);
  Dependents found{display_names(required), {}};
  std::size_t position = 0;
  while (auto name = core::next_unlisted_addon_name(optional, required, position)) {
    found.optionally_used_by.push_back(std::move(*name));
  }
  return found;
}

}  // namespace

std::string card_update_hint(const CardFacts& facts, const Catalog& catalog) {
  // Only called with facts.update set, as title_row does before calling it.
  const core::VersionDifference& verdict = *facts.update;
  const core::Source* source =
      facts.picked ? core::find_catalog_source(catalog.sources, facts.picked->source) : nullptr;
  const bool dated = facts.picked && facts.picked->updated;
  // has_source and has_updated go in as 1.0 or 0.0 so the message text can pick its wording; their
  // strings are empty when absent.
  MessageArgs args{{"installed", verdict.installed},   {"offered", verdict.offered},
                   {"has_source", source ? 1.0 : 0.0}, {"source", source ? source->name : std::string()},
                   {"has_updated", dated ? 1.0 : 0.0}, {"updated", dated ? *facts.picked->updated : std::string()}};
  // The folder is named only when the verdict concerns a folder other than the first one.
  if (facts.first_folder && facts.first_folder->name == verdict.folder) {
    return message_text_with("card-update-hint", args);
  }
  args.emplace_back("folder", verdict.folder);
  return message_text_with("card-update-hint-folder", args);
}

std::string made_for_hint(const MadeFor& group) {
  std::vector<std::string> numbers;
  for (const auto interface : group.interfaces) numbers.push_back(std::to_string(interface));
  // One interface gets the singular message; several are joined by list_names into the plural one.
  const std::string declared = numbers.size() == 1
                                   ? message_text_with("card-made-for-one", {{"interface", numbers[0]}})
                                   : message_text_with("card-made-for-many", {{"interfaces", list_names(numbers)}});
  // The current interface is passed as fixed text, not taken from the scan.
  return message_text_with("card-made-for-hint", {{"declared", declared}, {"current", std::string("30300")}});
}

namespace {

El title_row(const CardFacts& facts, const AddonListItem& item, const Catalog& catalog) {
  // The title uses a bold weight of the named font, at size 17.
  tk::Font bold = tk::Font::with_name("Fira Sans");
  bold.weight = tk::weight_bold;
  auto title = tk::WrappingRow<AddonsMessage>(tk::wrap, text(facts.display_name).size(17).font(bold))
                   .spacing(8)
                   .line_spacing(6)
                   .align(tk::Alignment::Center);
  const auto* addon = facts.addon;
  // Three cases: installed and still in the catalog; installed without an entry, either by hand
  // (no marker) or from a source that no longer offers it; not installed, which gets no status
  // badge here.
  if (addon && item.entry) {
    title = std::move(title).push(badge_text(message_text("card-installed"), style::BADGE_SUCCESS));
    // The modified badge shows only when list_changed_paths finds changed files; the bool passed
    // to changed_files_line differs between the two cases.
    if (auto changed = core::list_changed_paths(addon->folders); !changed.empty()) {
      title = std::move(title).push(with_hint(badge_text(message_text("card-modified"), style::BADGE_WARNING),
                                              changed_files_line(changed, true)));
    }
    if (facts.update) {
      title = std::move(title).push(with_hint(badge_text(message_text("card-update-available"), style::BADGE_BLUE),
                                              card_update_hint(facts, catalog)));
    }
  } else if (addon) {
    if (!addon->marker) {
      title = std::move(title).push(badge_text(message_text("card-installed-manually"), style::BADGE_GOLD));
    } else {
      // A marker source the catalog knows becomes a link to its homepage; an unknown one shows its
      // raw id.
      if (const core::Source* source = core::find_catalog_source(catalog.sources, addon->marker->source)) {
        title = std::move(title).push(source_link(source->name, source->homepage));
      } else {
        title = std::move(title).push(badge_text(addon->marker->source, style::BADGE_GOLD));
      }
      title = std::move(title).push(badge_text(message_text("card-no-longer-available"), style::BADGE_GREY));
      if (auto changed = core::list_changed_paths(addon->folders); !changed.empty()) {
        title = std::move(title).push(with_hint(badge_text(message_text("card-modified"), style::BADGE_WARNING),
                                                changed_files_line(changed, false)));
      }
    }
  }
  // missing_toc is only ever filled for an installed addon, so each such folder gets its own
  // danger badge.
  if (addon) {
    for (const auto& folder : facts.missing_toc) {
      title =
          std::move(title).push(badge_text(message_text_with("card-no-toc", {{"name", folder}}), style::BADGE_DANGER));
    }
  }
  // made_for groups come from installed tocs or, when not installed, from the picked download, so
  // both cases can show them.
  for (const auto& group : made_for_groups(facts)) {
    title = std::move(title).push(
        with_hint(badge_text(message_text_with("card-made-for", {{"version", group.version}}), style::BADGE_WARNING),
                  made_for_hint(group)));
  }
  if (facts.first_toc && facts.first_toc->load_on_demand) {
    title = std::move(title).push(badge_text(message_text("card-load-on-demand"), style::BADGE_SUCCESS));
  }
  return title;
}

// The pick list of an entry offered by several sources; none otherwise.
std::optional<El> source_pick(const core::Entry& entry, const std::string& key, const Catalog& catalog) {
  // Options start with nullopt for the automatic choice, then each distinct source once; fewer
  // than three means fewer than two sources. Example: downloads from A, A and B give [auto, A, B],
  // so the list shows.
  std::vector<std::optional<std::string>> options{std::nullopt};
  for (const auto& download : entry.downloads) {
    if (std::ranges::find(options, std::optional(download.source)) == options.end())
      options.emplace_back(download.source);
  }
  if (options.size() < 3) return std::nullopt;
  std::optional<std::string> selected;
  // A picked source that no download offers any more is shown as the automatic choice.
  if (entry.picked_source &&
      std::ranges::any_of(entry.downloads, [&](const core::Download& d) { return d.source == *entry.picked_source; })) {
    selected = entry.picked_source;
  }
  // The automatic option's label names the source of the entry's first download.
  const std::string auto_label =
      message_text_with("card-auto", {{"source", source_name(catalog, entry.downloads.front().source)}});
  auto pick = pick_list(std::move(options), std::optional<std::optional<std::string>>(std::move(selected)))
                  .label([auto_label, &catalog](const std::optional<std::string>& option) {
                    return option ? source_name(catalog, *option) : auto_label;
                  })
                  .on_select([key](std::optional<std::string> source) -> AddonsMessage {
                    return addons_msg::SourcePicked{key, std::move(source)};
                  })
                  .padding(control_padding())
                  .style(style::pick_list)
                  .menu_style(style::menu);
  return view_with_tooltip(std::move(pick), message_text("card-source-hint"));
}

El install_area(const AddonsPage& page, const CardFacts& facts, const Catalog& catalog, bool can_act) {
  // Precondition: download_key is set, which derive_card_facts does for every item with an entry;
  // header_row calls this only for such items.
  const std::string& key = *facts.download_key;
  // While an install for this key runs, its progress or stage text replaces the install button.
  if (const auto running = page.installs.find(key); running != page.installs.end()) {
    const auto& stage = running->second.stage.value;
    if (const auto* downloading = std::get_if<InstallStage::Downloading>(&stage)) {
      // Example: 3 MB received of 12 MB gives 0.25; a missing or zero total gives 0 and the text
      // without a total, and min keeps an overshoot at 1.
      const bool known = downloading->total && *downloading->total > 0;
      const float fraction = known ? std::min(1.0f, static_cast<float>(static_cast<double>(downloading->received) /
                                                                       static_cast<double>(*downloading->total)))
                                   : 0.0f;
      const std::string line =
          known ? message_text_with("card-progress-of", {{"source", downloading->source},
                                                         {"received", format_size(downloading->received)},
                                                         {"total", format_size(*downloading->total)}})
                : message_text_with("card-progress", {{"source", downloading->source},
                                                      {"received", format_size(downloading->received)}});
      return row(row(progress_bar(0, 1, fraction)
                         .width(tk::Length::fixed(140))
                         .height(tk::Length::fixed(6))
                         .style(style::progress_bar),
                     muted(line, 12))
                     .spacing(4)
                     .align(tk::Alignment::Center),
                 button(text(message_text("card-cancel")))
                     .padding(control_padding())
                     .style(style::text_button)
                     .on_press(AddonsMessage(addons_msg::CancelInstall{key})))
          .spacing(8)
          .align(tk::Alignment::Center);
    }
    // Any stage other than downloading or installing shows the cancelling text.
    if (std::holds_alternative<InstallStage::Installing>(stage)) return muted(message_text("card-installing"), 14);
    return muted(message_text("card-cancelling"), 14);
  }
  std::string label;
  tk::button::StyleFn look = style::blue_button;
  // Not installed offers install, an update offers the newer version, and anything else offers a
  // grey reinstall.
  if (!facts.addon) {
    label = message_text("card-install");
  } else if (facts.update) {
    label = message_text_with("card-update-to", {{"version", facts.update->offered}});
  } else {
    label = message_text("card-reinstall");
    look = style::grey_button;
  }
  std::optional<AddonsMessage> press;
  // The button has no press when actions are not allowed or this key's install already finished.
  if (can_act && !page.finished.contains(key)) press = addons_msg::Install{key};
  auto install = button(text(std::move(label))).padding(control_padding()).style(look).on_press_maybe(std::move(press));
  const bool dated = facts.picked && facts.picked->updated;
  const std::string from = message_text_with(
      "card-source-from", {{"source", facts.picked ? source_name(catalog, facts.picked->source) : std::string()},
                           {"has_updated", dated ? 1.0 : 0.0},
                           {"updated", dated ? *facts.picked->updated : std::string()}});
  return view_with_tooltip(std::move(install), from);
}

El action_group(const AddonsPage& page, const CardFacts& facts, const Dependents& dependents,
                const core::AddonScan* scan, bool game_running) {
  // Precondition: facts.addon is set, since header_row calls this only for installed addons;
  // without a scan no saved files are listed.
  std::vector<std::filesystem::path> saved;
  if (scan) saved = core::collect_saved_files(*scan, facts.addon->folders);
  std::string summary = saved_settings_summary(saved);
  // While the game runs the summary notes that settings are kept and saved is emptied, so Clean
  // gets no press and Uninstall is asked with no settings files.
  if (game_running && !saved.empty()) {
    summary += " " + message_text("game-keeps-settings");
    saved.clear();
  }
  const bool idle = !page.running_action;
  std::optional<AddonsMessage> clean;
  if (!game_running && !saved.empty() && idle) {
    clean = addons_msg::Ask{addon_action::Clean{facts.display_name, saved}};
  }
  std::optional<AddonsMessage> uninstall;
  // Uninstall has no press during another action or after this key's install finished; its icon
  // greys out to match.
  if (idle && !(facts.download_key && page.finished.contains(*facts.download_key))) {
    uninstall =
        addons_msg::Ask{addon_action::Uninstall{facts.display_name, core::clone_folder_names(facts.addon->folders),
                                                saved, dependents.required_by, dependents.optionally_used_by, false}};
  }
  auto clean_button = button(text(message_text("card-clean-data")))
                          .padding(control_padding())
                          .style(style::grey_button)
                          .on_press_maybe(std::move(clean));
  const bool enabled = uninstall.has_value();
  auto trash = button(svg(icon_handle(Icon::Trash))
                          .width(tk::Length::fixed(18))
                          .height(tk::Length::fixed(18))
                          .style(trash_icon_style(enabled)))
                   .padding(7)
                   .style(trash_button_style)
                   .on_press_maybe(std::move(uninstall));
  auto trash_tip = small_tooltip(std::move(trash), message_text("card-uninstall"), 12, tk::Padding(4, 8), 360);
  // The uninstall button's container gets an id built from the display name.
  return row(view_with_tooltip(std::move(clean_button), std::move(summary)),
             container(std::move(trash_tip)).id(Id(fmt::format("uninstall {}", facts.display_name))))
      .spacing(6)
      .align(tk::Alignment::Center);
}

El header_row(const AddonsPage& page, const CardFacts& facts, const Dependents& dependents, const AddonListItem& item,
              const Catalog& catalog, const core::AddonScan* scan, bool can_act, bool game_running) {
  auto header = tk::Row<AddonsMessage>().spacing(10).align(tk::Alignment::Center).width(tk::Length::fill());
  header.add(container(title_row(facts, item, catalog)).width(tk::Length::fill()));
  if (!facts.missing_toc.empty()) {
    std::optional<AddonsMessage> repair;
    // Repair is asked for the first folder without a toc only, and not while another action runs.
    if (!page.running_action) repair = addons_msg::Ask{addon_action::Repair{facts.missing_toc.front()}};
    header.add(button(text(message_text("card-repair")))
                   .padding(control_padding())
                   .style(style::blue_button)
                   .on_press_maybe(std::move(repair)));
  }
  if (item.entry) {
    // download_key is set whenever item.entry is, so dereferencing it here holds.
    if (auto pick = source_pick(*item.entry, *facts.download_key, catalog)) header.add(std::move(*pick));
    // The changes link shows only for an available update whose picked download has a changes
    // address.
    if (facts.update && facts.picked && facts.picked->changes) {
      header.add(button(text(message_text("card-changes")).size(13))
                     .padding(0)
                     .style(style::text_button)
                     .on_press(open(*facts.picked->changes)));
    }
    header.add(install_area(page, facts, catalog, can_act));
  }
  if (facts.addon) header.add(action_group(page, facts, dependents, scan, game_running));
  return header;
}

std::optional<El> links_row(const CardFacts& facts, const AddonListItem& item, const Catalog& catalog) {
  auto links = tk::WrappingRow<AddonsMessage>().spacing(10).line_spacing(6).align(tk::Alignment::Center);
  std::size_t count = 0;
  // count records whether anything was added, so an empty row is not shown.
  const auto add = [&](El child) {
    links = std::move(links).push(std::move(child));
    ++count;
  };
  if (item.entry) {
    const auto sources = source_links(*item.entry, facts.picked, catalog.sources);
    for (const auto& link : sources) add(source_link(link.label, link.address));
    if (facts.picked && facts.picked->updated) {
      add(muted(message_text_with("card-updated", {{"date", *facts.picked->updated}}), 12));
    }
    for (const auto& link : web_links(*item.entry, sources)) add(web_link(link.label, link.url));
  } else if (facts.first_toc) {
    // Without an entry the first toc's links are used, labelled by their shortened address.
    for (const auto& address : facts.first_toc->links) add(web_link(local_link_label(address), address));
  }
  if (count == 0) return std::nullopt;
  return El(std::move(links));
}

std::optional<El> missing_row(const AddonsPage& page, const CardFacts& facts, const Catalog& catalog,
                              const core::AddonScan& scan, bool can_act) {
  // Called only when scan and facts.addon are both set.
  const auto names = missing_dependency_names(scan, *facts.addon);
  if (names.empty()) return std::nullopt;
  auto missing =
      tk::WrappingRow<AddonsMessage>(tk::wrap, text(message_text("card-missing")).size(13).style(style::warning_text))
          .spacing(8)
          .line_spacing(6)
          .align(tk::Alignment::Center);
  for (const auto& name : names) {
    const std::string lower = core::lower_ascii(name);
    // The provider is the first catalog entry whose chosen download has a folder of that name,
    // compared with ASCII case ignored.
    const auto provider = std::ranges::find_if(catalog.entries, [&](const core::Entry& entry) {
      const core::Download* picked = core::chosen_download(entry);
      return picked && std::ranges::any_of(picked->folders, [&](const core::Folder& folder) {
               return core::lower_ascii(folder.name) == lower;
             });
    });
    if (provider != catalog.entries.end()) {
      const std::string key = core::download_folder_key(provider->downloads);
      std::optional<AddonsMessage> press;
      // The install button has no press when actions are not allowed or the provider's key is
      // busy.
      if (can_act && !key_is_busy(page, key)) press = addons_msg::Install{key};
      missing =
          std::move(missing).push(button(text(message_text_with("card-install-dependency", {{"name", name}})).size(12))
                                      .padding(tk::Padding(2, 8))
                                      .style(style::grey_button)
                                      .on_press_maybe(std::move(press)));
    } else {
      missing = std::move(missing).push(
          view_with_tooltip(text(name).size(13).style(style::warning_text), message_text("card-not-available")));
    }
  }
  return El(std::move(missing));
}

}  // namespace

tk::button::Style source_link_style(const tk::Theme& theme, tk::button::Status status) {
  using S = tk::button::Status;
  // The border and text use the palette's primary colour; hover or press raises the fill's alpha
  // from 0.12 to 0.3.
  const tk::Color gold = theme.palette().primary;
  const bool lit = status == S::Hovered || status == S::Pressed;
  tk::button::Style s;
  s.background = tk::Background(gold.with_alpha(lit ? 0.3f : 0.12f));
  s.text_color = gold;
  s.border.color = gold.with_alpha(0.6f);
  s.border.width = 1;
  return s;
}

tk::button::Style trash_button_style(const tk::Theme& theme, tk::button::Status status) {
  using S = tk::button::Status;
  tk::button::Style s;
  // The background appears only on hover or press; otherwise the button has none.
  if (status == S::Hovered || status == S::Pressed)
    s.background = tk::Background(theme.palette().danger.with_alpha(0.15f));
  s.text_color = tk::Color::black;
  s.border.radius = tk::Radius(4);
  return s;
}

tk::svg::StyleFn trash_icon_style(bool enabled) {
  return [enabled](const tk::Theme& theme, tk::svg::Status status) -> tk::svg::Style {
    // A disabled icon uses the strong background colour, a hovered one the danger colour, and any
    // other the base text colour.
    if (!enabled) return {theme.extended().background.strong.color};
    if (status == tk::svg::Status::Hovered) return {theme.palette().danger};
    return {theme.extended().background.base.text};
  };
}

tk::Element<AddonsMessage> view_addon_card(const AddonsPage& page, std::span<const core::InstalledAddon> installed,
                                           const AddonListItem& item, const Catalog& catalog,
                                           const core::AddonScan* scan, bool can_act, bool game_running) {
  CardFacts facts;
  derive_card_facts(facts, item, scan);
  Dependents dependents;
  // Dependents are looked up only for an installed addon; otherwise both lists stay empty.
  if (facts.addon) dependents = dependents_of(installed, *facts.addon);

  auto card = tk::Column<AddonsMessage>().spacing(6).width(tk::Length::fill());
  card.add(header_row(page, facts, dependents, item, catalog, scan, can_act, game_running));
  // The catalog description wins; the toc notes show only when there is no entry or its
  // description is empty.
  if (item.entry && !item.entry->description.empty()) {
    card.add(muted(item.entry->description, 14));
  } else if (facts.first_toc && facts.first_toc->notes) {
    card.add(muted(*facts.first_toc->notes, 14));
  }
  if (auto version = card_version_line(facts)) card.add(muted(std::move(*version), 13));
  if (auto links = links_row(facts, item, catalog)) card.add(std::move(*links));
  if (shows_folders_line(facts)) {
    std::string list;
    // Folder names are joined with ", ", and the tooltip repeats the full list at up to 480 pixels
    // wide.
    for (const auto& name : facts.folder_names) list += (list.empty() ? "" : ", ") + name;
    card.add(small_tooltip(muted(message_text_with("card-folders", {{"list", list}}), 12), list, 12, tk::Padding(4, 8),
                           480));
  }
  if (!dependents.required_by.empty()) {
    card.add(muted(
        message_text_with("card-required-by", {{"list", fmt::format("{}", fmt::join(dependents.required_by, ", "))}}),
        13));
  }
  if (!dependents.optionally_used_by.empty()) {
    card.add(muted(message_text_with("card-optionally-used-by",
                                     {{"list", fmt::format("{}", fmt::join(dependents.optionally_used_by, ", "))}}),
                   13));
  }
  if (scan && facts.addon) {
    if (auto missing = missing_row(page, facts, catalog, *scan, can_act)) card.add(std::move(*missing));
  }
  auto frame = container(std::move(card)).padding(14).width(tk::Length::fill()).style(style::panel);
  // The frame gets a "card <key>" id only when the item has a download key.
  if (facts.download_key) frame = std::move(frame).id(Id(fmt::format("card {}", *facts.download_key)));
  return frame;
}

}  // namespace tarnwick

# This is the reference file: the Spanish and Catalan files are checked against it, and
# it supplies every message that another language lacks.
# Each message id names the module or screen and the thing, joined with dashes.

language-name = English

## Settings: the Settings page

settings-github = GitHub
settings-github-about = Many addons download from GitHub, which limits downloads made without an account. Signed in, the limits are far higher.
settings-use-cli = Use my GitHub CLI login (gh auth token)
settings-token-hint = Or set { $first } or { $second } before starting the launcher. The launcher never stores a token.
settings-downloads-status = Current downloads:
settings-discord = Discord
settings-on-discord = From the next game on, Discord's desktop app shows you playing World of Warcraft 3.3.5a while a game started here runs, even with the launcher closed.
settings-show-on-discord = Show on Discord when I'm playing
settings-game = Game
settings-minimize = Minimize the launcher when the game starts
settings-language = Language
settings-language-system = System language
settings-missing-addon = Missing an addon? Ask for it on
settings-or-on = or on

## Window: the sidebar, the header, the toasts, the game, the setup form, the recovery screen,
## the self-update, GitHub

sidebar-addons = Addons
sidebar-mods = Mods
sidebar-clients = Clients
sidebar-settings = Settings
sidebar-new-version = New version { $version } ↗
sidebar-newer = A newer launcher is published. This opens its page, where the downloads are.
update-download = Update
update-downloading = Downloading… { $percent }%
update-restart = Restart to update
update-busy = Finish or stop what is under way first: { $list }
update-game-running = Close the game first: Windows keeps the launcher's file while the game runs.
update-download-failed = Could not download the update: { $error }
update-not-applied = The update could not be applied: { $error }
update-wrong-size = { $received } bytes came of { $size }
update-wrong-checksum = its checksum isn't the published one
header-no-client = No client selected
header-opening = Opening…
header-not-usable = Not a usable client
header-select-client = Select a client
header-realm = Realm
header-play = Play
header-setting-up = Setting up…
header-game-running = Game running
errors-dismiss = Dismiss
window-refresh = Refresh
window-refreshing = Refreshing…
window-refresh-hint = Shortcut: F5
window-open-addons = Open AddOns folder
window-export = Export…
window-export-hint = Saves the list of addons and their saved settings to a zip file, to import on another computer. The files in it are named after your account and characters.
window-import = Import…
window-import-hint = Installs the addons listed in an export and restores their saved settings, after showing what it will do.
window-reading-addons = Reading the addons…
window-select-for-mods = Select a client to see its mods.
window-one-download = Wait for the download or check under way to finish, or stop it, before starting another.
window-installed = Installed { $folders } from { $from }.
window-recognized = Recognized { $count ->
        [one] 1 addon
       *[other] { $count } addons
    }: now listed as installed.
window-exported = Exported { $addons ->
        [one] 1 addon
       *[other] { $addons } addons
    } and { $files ->
        [one] 1 saved settings file
       *[other] { $files } saved settings files
    } to { $path }.
window-restored = Restored { $files ->
        [one] 1 saved settings file
       *[other] { $files } saved settings files
    }.
window-restored-installing = Restored { $files ->
        [one] 1 saved settings file
       *[other] { $files } saved settings files
    }, and installing { $addons ->
        [one] 1 addon
       *[other] { $addons } addons
    }: each card shows its progress.
window-not-opened = Could not open { $path }: { $error }
window-not-saved = Could not save the settings: { $error }
window-client-not-read = Could not read the client: { $error }
window-catalog-not-fetched = Could not fetch the list of addons: { $error }
window-catalog-not-refreshed = Could not refresh the list of addons, showing the last one fetched: { $error }
window-quit-title = Quit now?
window-quit-finished = Everything is finished now.
window-quit-explanation = Quitting stops this halfway. An addon cut short may need installing again, a mod repairing before the game starts, and a download resuming.
window-keep-open = Keep the launcher open
window-quit = Quit
window-quit-anyway = Quit anyway
game-keeps-settings = Close the game first: it rewrites saved settings when you log out.
game-keeps-config = Close the game first: it rewrites Config.wtf when it quits.
game-keeps-exe = Close the game first: Wow.exe can't change while it runs.
game-started-elsewhere = The game wasn't started from here, so nothing was set up for it: neither Discord nor a program to run with it.
game-prefix-not-moved = could not move the client's Wine prefix out of its folder: { $error }
game-not-started = Could not start World of Warcraft: { $error }
game-command-not-found = { $program } was not found
game-command-not-run = could not run { $program }: { $error }
game-exited = World of Warcraft exited with status { $code }.
setup-title = Add a WoW 3.3.5a client
setup-mode-folder = A folder on this computer
setup-mode-torrent = Download with a torrent
setup-folder-about = Choose the folder that contains Wow.exe. Only 3.3.5a clients (build 12340) are supported for now.
setup-browse = Browse…
setup-choose-file = Choose file…
setup-torrent-about = Give a magnet link, the address of a .torrent file, or the file. The launcher checks it holds a 3.3.5a client before downloading it.
setup-torrent-placeholder = magnet:?xt=… or https://…/client.torrent
setup-hd-community = The community that makes the HD client shares its torrent on
setup-hd-discord = Discord ↗
setup-download-into = Download into
setup-into-about = An empty folder takes the client itself; one with something in it gets a folder for it, named after the torrent.
setup-choose-into = Choose a folder to download into.
setup-cancel = Cancel
setup-add-client = Add client
setup-continue = Continue
setup-choosing = Choosing…
setup-checking = Checking…
setup-pick-client = Select your WoW 3.3.5a folder (the one with Wow.exe)
setup-pick-torrent = Select the client's .torrent file
setup-torrent-filter = Torrent
setup-pick-into = Select where to download the client
setup-no-picker = No file chooser is available: install xdg-desktop-portal, zenity or kdialog.
recovery-title = The settings file can't be read
recovery-about = It lists the client folders you added to the launcher. Nothing was changed: the launcher stopped before using or saving it.
recovery-show-folder = Show it in the file manager
recovery-edit = Edit config file manually
recovery-read-again = Read it again
recovery-retried = Read again just now: still unreadable.
recovery-forgets-nothing = No client folder can be made out in it, so overwriting it loses nothing recognizable. If you had added clients, you would add them again.
recovery-forgets-one = Overwriting it forgets the client folder it lists, which you would add again:
recovery-forgets-many = Overwriting it forgets the { $count } client folders it lists, and which one was selected. You would add them again:
recovery-unaffected = Your clients, their addons and their saved settings are not affected either way.
recovery-quit = Quit to fix it manually
recovery-overwrite = Overwrite with new settings
github-limited = GitHub is limiting downloads without an account. Try again later, or sign in to GitHub under Settings.
github-limited-signed-in = GitHub is limiting downloads right now. Try again later.
github-anonymous = anonymous
github-asking = asking the GitHub CLI…
github-signed-in-environment = signed in with the token in { $variable }
github-signed-in-cli = signed in with your GitHub CLI login
github-cli-missing = anonymous, as the GitHub CLI isn't installed
github-cli-failed = anonymous, as the GitHub CLI gave no login: { $why }
github-no-token = it printed no token
github-cli-no-answer = it did not answer within 30 seconds
github-no-address = { $url } is no address: { $error }
github-too-many-redirects = { $url } redirected more than { $count } times
github-bad-redirect = { $from } redirected to { $location }: { $error }
github-unencrypted-redirect = { $from } redirected to an unencrypted address, { $next }
gitlab-limited = GitLab is limiting downloads right now. Try again in a minute.

## Addons: the list, the cards, the confirmations, the external install, the recognition

addons-stopped = Stopped downloading { $name }.
addons-installing = Installing { $name }
addons-installing-from = Installing from { $name }
addons-not-installed-waiting = { $name } was not installed: it would replace folders that are already there, and { $pending } is waiting for an answer about that. Install it afterwards.
addons-not-installed-busy = { $name } was not installed: it would replace folders of { $other }, which is being installed. Wait for that to end.
addons-an-addon = an addon
addons-install-failed = Could not install { $name }: { $error }
addons-cant-install-now = { $name } can't be installed right now.
addons-install-from-failed = Could not install from { $path }: { $error }
addons-folders-busy = { $name } can't start now: another install or action is changing { $folders }. Try again when it ends.
addons-status-all = All addons ({ $count })
addons-status-installed = Installed ({ $count })
addons-status-updatable = Updates available ({ $count })
addons-status-not-installed = Not installed ({ $count })
addons-status-attention = Needs attention ({ $count })
addons-status-leftover = Leftover data ({ $count })
addons-origin-any = All sources
addons-origin-manual = Installed manually
addons-order-name = Sort by name
addons-order-updated = Recently updated
addons-search-placeholder = Search addons…
addons-external-prompt = Got an external addon?
addons-external-install = Install…
addons-reading = Reading Interface/AddOns…
addons-select-client = Select a client to see its addons.
addons-attention-pending = What needs attention shows once this client's patches are looked at: some addons come inside them.
addons-no-match = No addon matches.
addons-fetching = Fetching the list of addons…
addons-none-listed = No addons listed yet: check the connection and try again.
addons-try-again = Try again
addons-none-installed = No addons installed yet.
addons-all-up-to-date = Every installed addon is up to date.
addons-all-installed = Every addon available is installed.
addons-all-load = Every installed addon loads fine.
addons-no-leftover = No leftover data.
addons-leftover-pending = Leftover data shows once this client's patches are looked at: some addons come inside them.
addons-leftover-no-match = No leftover data matches.
addons-leftover-title = Leftover data
addons-leftover-about = Saved settings of addons that are no longer installed.
addons-delete-all = Delete all
addons-leftover-all = every addon no longer installed
addons-delete = Delete
addons-files = { $count ->
        [one] 1 file
       *[other] { $count } files
    }
addons-clear-filters = Clear filters
addons-unavailable = Downloads are unavailable: { $error }
addons-pick-folder = Install an addon from a folder
addons-pick-archive = Install an addon from an archive
addons-archive-filter = Archive (zip, 7z, rar)
addons-archive-too-big = the archive is { $size }, more than the launcher downloads
addons-archive-too-big-stream = the archive is more than { $size }, which the launcher doesn't download
card-installed = Installed
card-modified = Modified
card-update-available = Update available
card-no-longer-available = No longer available
card-installed-manually = Installed manually
card-no-toc = No { $name }.toc: not loaded
card-made-for = Made for { $version }
card-load-on-demand = Load on demand
card-auto = Auto ({ $source })
card-source-hint = Where it installs from: the newest, or the source picked. Nothing else is tried when that fails.
card-progress-of = { $source }: { $received } / { $total }
card-progress = { $source }: { $received }
card-cancel = Cancel
card-installing = Installing…
card-cancelling = Cancelling…
card-update-to = Update to { $version }
card-reinstall = Reinstall
card-install = Install
card-changes = Changes ↗
card-repair = Repair
card-clean-data = Clean data
card-uninstall = Uninstall
card-version-update = Installed { $installed } · New version { $offered } available{ $folder }
card-version-ahead = Installed { $installed } · Your version is newer than the { $offered } available to download{ $folder }
card-version = Version { $version }
card-by = by { $author }
card-updated = Updated { $date }
card-link = { $label } ↗
card-required-by = Required by: { $list }
card-optionally-used-by = Optionally used by: { $list }
card-missing = Missing dependencies:
card-install-dependency = Install { $name }
card-not-available = Not available here: install it yourself.
card-folders = Folders: { $list }
card-changed-more = { $files } and { $count } more
card-changed = Changed since it was installed: { $files }.
card-changed-reinstall = Changed since it was installed: { $files }. Reinstall puts the installed version back.
card-update-hint = Installed { $installed }; { $offered } is available{ $has_source ->
        [0] {""}
       *[other] {" "}from { $source }
    }{ $has_updated ->
        [0] {""}
       *[other] , updated { $updated }
    }.
card-update-hint-folder = { $folder }: installed { $installed }; { $offered } is available{ $has_source ->
        [0] {""}
       *[other] {" "}from { $source }
    }{ $has_updated ->
        [0] {""}
       *[other] , updated { $updated }
    }.
card-source-from = From { $source }{ $has_updated ->
        [0] {""}
       *[other] , updated { $updated }
    }.
card-made-for-one = Its .toc declares interface { $interface }
card-made-for-many = Its .toc files declare interfaces { $interfaces }
card-made-for-hint = { $declared }; 3.3.5a's is { $current }. The game lists it as out of date and only loads it with “Load out of date AddOns” ticked on the character selection screen. Even then, it might not work, or only in part.
confirm-folders = { $count ->
        [one] 1 folder
       *[other] { $count } folders
    }
confirm-files = { $count ->
        [one] 1 file
       *[other] { $count } files
    }
confirm-characters = { $count ->
        [one] 1 character
       *[other] { $count } characters
    }
confirm-describe-uninstall = Uninstalling { $title }: { $folders }
confirm-describe-uninstall-data = Uninstalling { $title }: { $folders }, and { $files } of saved settings
confirm-describe-repair = Repairing { $folder }
confirm-describe-clean = Deleting the saved settings of { $title }: { $files }
confirm-failed-uninstall = Could not uninstall { $title }
confirm-failed-repair = Could not repair { $folder }
confirm-failed-clean = Could not delete the saved data of { $title }
confirm-uninstall-title = Uninstall { $title }?
confirm-uninstall-all = These folders and settings files will be deleted.
confirm-uninstall-folders = These folders will be deleted from Interface/AddOns.
confirm-action-uninstall = Uninstall
confirm-repair-title = Repair { $folder }?
confirm-repair-explanation = The client only loads Interface/AddOns/<Name>/<Name>.toc. Every addon folder inside this one moves up into Interface/AddOns, named after its .toc file, replacing folders with the same name. Everything else in it is deleted.
confirm-action-repair = Repair
confirm-clean-title = Delete the saved data of { $title }?
confirm-clean-explanation = These SavedVariables files will be deleted, resetting the settings they hold.
confirm-action-delete = Delete
confirm-also-delete = Also delete its saved settings ({ $count ->
        [one] 1 file
       *[other] { $count } files
    })
confirm-deleting-resets = Deleting them resets the settings they hold.
confirm-stays-in-wtf = They stay in WTF for a reinstall, and show under Leftover data.
confirm-requires = { $names } { $count ->
        [one] requires
       *[other] require
    } { $title } and will not load without it.
confirm-optionally-uses = { $names } optionally { $count ->
        [one] uses
       *[other] use
    } { $title }; the rest keeps working without it.
confirm-conflict-describe = Installing { $name }: uninstalling { $addons } first
confirm-conflict-question = Do you want to uninstall { $addons } first, and then install "{ $name }"?
confirm-conflict-requires = { $names } { $count ->
        [one] requires
       *[other] require
    } "{ $name }", so this replacement would break { $count ->
        [one] it
       *[other] them
    }. Uninstall { $names } first.
confirm-conflict-title = Install { $name }?
confirm-conflict-explanation = Some folders of "{ $name }" already exist in Interface/AddOns, owned by { $count ->
        [one] addon
       *[other] addons
    } { $addons }.
confirm-conflict-action = Replace { $names }
confirm-cancel = Cancel
confirm-names-and = { $rest } and { $last }
confirm-no-saved = No saved settings found.
confirm-saved = Saved settings in { $total }.
confirm-saved-account = Saved settings in { $total }, shared by the whole account.
confirm-saved-characters = Saved settings in { $total }, for { $characters }.
confirm-saved-both = Saved settings in { $total }: { $account } shared by the whole account, and { $character_files } for { $characters }.
external-choose-file = Choose a file…
external-choose-folder = Choose a folder…
external-reading = Reading…
external-installing = Installing…
external-title = Install an addon
external-about = From an archive (zip, 7z or rar) or a folder that holds it. It shows as installed manually: to update it, install a newer version the same way.
external-cancel = Cancel
external-install = Install
external-from = from { $name }
external-already-installed = already installed from { $source }
external-choose-folders = Choose the folders to install into Interface/AddOns:
external-replaces-listed = Replaces { $name }, installed from { $source }: it won't update from there anymore.
external-replaces = Replaces the { $name } folder already there.
external-made-for = { $name } was made for { $version }: it might not work on 3.3.5a.
external-requires = { $name } requires { $dependency }, which won't be installed.
recognize-failed = Could not recognize the addons: { $error }
recognize-proposal-one = { $name } was installed without the launcher and is available here too. Recognize it, so it shows as installed and can be updated from here?
recognize-proposal-many = { $count } addons installed without the launcher are available here too. Recognize them, so they show as installed and can be updated from here?
recognize-details = Details
recognize-not-now = Not now
recognize-folders = Folders: { $list }
recognize-title = Addons to recognize
recognize-about = These folders in Interface/AddOns are exactly what one of the addons available here installs. Recognizing them lists them as installed from it, so they can be updated, reinstalled and uninstalled like any other. Their files stay as they are: each folder only gets a small .tarnwick.toml file recording where it comes from.
recognize-close = Close
recognize-recognizing = Recognizing…
recognize-recognize = Recognize

## Clients: the page, the mods, the patches

clients-run-with-the-game = Run while the game runs
clients-with-the-game = Started with the game and stopped when it closes, such as a program the game works with. %gamefolder% stands for the client's folder.
clients-no-server = The game can't connect without a server: the file needs a line such as set realmlist logon.example.com
clients-bare-host = The game skips “{ $host }” in realmlist.wtf: a line sets the server only as set realmlist { $host }.
clients-no-realmlist = The game can't connect without a realmlist.wtf in the folder of its language in Data, with a line such as set realmlist logon.example.com
clients-could-not-switch = Could not switch the language to { $locale }: { $error }
clients-could-not-change-exe = Could not change Wow.exe: { $error }
clients-select-torrent-file = Select the client's .torrent file
clients-select-a-client = Select a client
clients-add-a-client = Add a client
clients-remove-hint = Remove this client from the launcher. Its folder is left as it is.
clients-remove-question = Remove { $path } from the launcher? Its folder is left as it is.
clients-cancel = Cancel
clients-remove = Remove
clients-realmlist = Realmlist
clients-from-settings = { $host } (from the game's settings)
clients-not-set = Not set
clients-no-realmlist-file = No realmlist.wtf
clients-edit-realmlist-hint = Edit realmlist.wtf
clients-reread-realmlist-hint = Read realmlist.wtf again
clients-size = Size
clients-could-not-read-folder = Could not read the folder: { $error }
clients-reading-folder = Reading the folder…
clients-folder = Folder
clients-version = Version
clients-added-variables = Added to the game's environment, as NAME=value words separated by spaces.
clients-environment-variables = Environment variables
clients-command = Command
clients-starting-the-game = Starting the game
clients-torrent = Torrent
clients-change = Change…
clients-set-ellipsis = Set…
clients-set = Set
clients-source-placeholder = magnet:?xt=… or https://…/client.torrent
clients-choose-file = Choose file…
clients-source-help = A magnet link, the address of a .torrent file, or the file: the torrent the client was downloaded with. The launcher checks the client's files against it, repairs those missing or changed, and downloads its other languages.
clients-languages = Languages
clients-none-found = None found
clients-language = Language
clients-manage = Manage…
clients-check = Check
clients-file-integrity = File integrity
clients-large-address-aware = Up to 4 GB (Large Address Aware)
clients-memory = Memory
clients-memory-hint = The game is a 32-bit program, given 2 GB of memory unless Wow.exe asks for 4: HD textures and long view distances need them. Ticking it sets that flag in Wow.exe, and unticking it clears it.
mods-close-the-game = Close the game first.
mods-wait = { $said }… Wait until it's done.
mods-looking = Looking at this client… Wait until it's done.
mods-conflicts = “{ $name }” is installed, and it conflicts with this one.
mods-conflicts-shared = “{ $name }” is installed, and it conflicts with this one: both use { $files }.
mods-repairing = Repairing “{ $name }”
mods-repaired = “{ $name }” is repaired.
mods-removing = Removing “{ $name }”
mods-removed = “{ $name }” is removed.
mods-removed-files-left = “{ $name }” is forgotten; the files it put in the client are still there.
mods-failed = “{ $name }”: { $error }
mods-could-not-set-aside = Could not set the files aside: { $error }
mods-updating = Updating “{ $name }” to { $version }
mods-updated = “{ $name }” is updated to { $version }.
mods-installing = Installing “{ $name }” { $version }
mods-installed = “{ $name }” { $version } is installed.
mods-could-not-download = Could not download “{ $name }”: { $error }
mods-in-progress = { $said }…
mods-repair = Repair
mods-needs-repair = The launcher needs to repair “{ $name }” before starting the game. { $why }
mods-dismiss = Dismiss
mods-could-not-fetch = Could not fetch the list of mods: { $error }
mods-none-listed = None listed yet.
mods-servers-may-forbid = Servers may forbid modified clients, and their anti-cheat may detect it.
mods-unrecognised = Your game has { $count ->
        [one] 1 custom MPQ file
       *[other] { $count } custom MPQ files
    } unrecognised by this launcher. Installing mods can cause { $count ->
        [one] it
       *[other] some of them
    } to stop working.
mods-set-aside-question = { $count ->
        [one] Set aside this file? It is renamed to end in .backup, which the game doesn't load; renaming it back restores it.
       *[other] Set aside these { $count } files? Each is renamed to end in .backup, which the game doesn't load; renaming one back restores it.
    }
mods-open-data = Open the game's Data folder
mods-set-aside = Set aside
mods-cancel = Cancel
mods-remove = Remove
mods-uninstall = Uninstall
mods-elsewhere-before = “{ $name }” doesn't come in { $languages }: it goes there in
mods-elsewhere-after = instead, its text in that language.
mods-state-looking = Looking…
mods-state-not-installed = Not installed.
mods-state-manual-differs = Version { $version } installed manually; its files differ from the release.
mods-state-manual = Version { $version } installed manually.
mods-state-manual-unknown = Installed manually, unrecognised version
mods-state-out = Version { $version } installed; { $newer } is out.
mods-state-installed = Version { $version } installed.
mods-state-installed-plain = Installed.
mods-install-version = Install { $version }
mods-update-to = Update to { $version }
mods-remove-question = Remove “{ $name }” from this client?
mods-delete-settings = Delete its settings too
mods-manual-overrides = “{ $name }” is installed manually: { $action ->
        [update] updating
       *[install] installing
    } { $version } overrides it safely (backed up).
mods-belongs-to-something-else = { $path } belongs to something else: { $action ->
        [update] updating
       *[install] installing
    } “{ $name }” overrides it safely (backed up).
mods-anyway-question = { $action ->
        [update] Update
       *[install] Install
    } “{ $name }” anyway?
mods-anyway = { $action ->
        [update] Update
       *[install] Install
    } anyway
mods-in-conflict = In conflict with { $names }.
mods-downloading-of = downloading, { $received } of { $total }
mods-downloading = downloading, { $received }
mods-looking-at-archives = looking at its archives
mods-putting-files = putting its files in place
mods-running-setup = running its setup
mods-step = Step { $step } of { $steps }: { $what }
mods-problem-unchecked = Its files couldn't be checked against its releases.
mods-problem-manual-version = Version { $version }, installed manually.
mods-problem-manual = Installed manually.
mods-problem-unlisted = Version { $version } is no longer listed: repairing installs { $newest }.
mods-problem-missing = Missing: { $files }.
mods-problem-changed = Not as released: { $files }.
mods-problem-not-set-up = Its setup needs to run to make { $files }.
mods-problem-config = Config.wtf sets { $name } to { $set }; it needs { $needed }.
mods-newest-release = the newest release
mods-list-and = { $first } and { $last }
mods-error-move-prefix = could not move the client's Wine prefix out of its folder: { $error }
mods-error-no-language-data = the client has no language data in its Data folder
mods-error-run = could not run { $run }: { $error }
mods-error-read = could not read what { $run } says
mods-error-setup-failed-with = its setup failed: { $line }
mods-error-setup-failed = its setup failed
patches-looking = Looking at this client's patches… Wait until it's done.
patches-looking-at = Looking at this client's patches: { $archive }, { $index } of { $total }…
patches-looking-banner = Looking at this client's patches…
patches-could-not-look = Could not look at the patches of { $path }: { $error }
patches-list-and = { $first } and { $last }
patches-more = { $count } more
patches-twins = { $names } differ only in case. Windows would allow only one of them, and the game may load either: rename one, or remove it.
patches-unmet-owner = The { $kinds } of “{ $name }”
patches-unmet-custom = Your custom { $archive }'s { $kinds }
patches-backed-up = it is backed up as { $instead }
patches-switched-off = it is switched off as { $instead }
patches-never-looked-at = the game never looks at a name like that
patches-unmet = { $who } need { $needed }, which isn't loaded: { $state }.
patches-unreadable = { $path } couldn't be read, so what it changes is unknown.
patches-mod-problem = “{ $name }”'s { $files } { $count ->
        [one] is
       *[other] are
    } { $problem ->
        [missing] missing
       *[changed] not as released
    }: Repair, under Mods, puts { $count ->
        [one] it
       *[other] them
    } back.
patches-kind-table = { $count ->
        [one] table
       *[other] tables
    }
patches-kind-model = { $count ->
        [one] model
       *[other] models
    }
patches-kind-texture = { $count ->
        [one] texture
       *[other] textures
    }
patches-kind-sound = { $count ->
        [one] sound
       *[other] sounds
    }
patches-kind-interface = { $count ->
        [one] interface file
       *[other] interface files
    }
patches-kind-world = { $count ->
        [one] world file
       *[other] world files
    }
patches-kind-other = { $count ->
        [one] file
       *[other] files
    }
patches-count-table = { $count ->
        [one] 1 table
       *[other] { $count } tables
    }
patches-count-model = { $count ->
        [one] 1 model
       *[other] { $count } models
    }
patches-count-texture = { $count ->
        [one] 1 texture
       *[other] { $count } textures
    }
patches-count-sound = { $count ->
        [one] 1 sound
       *[other] { $count } sounds
    }
patches-count-interface = { $count ->
        [one] 1 interface file
       *[other] { $count } interface files
    }
patches-count-world = { $count ->
        [one] 1 world file
       *[other] { $count } world files
    }
patches-count-other = { $count ->
        [one] 1 file
       *[other] { $count } files
    }
patches-few = { $list } and { $more } more
patches-would-break = { $count ->
        [one] This mod would break one of your patches.
       *[other] This mod would break { $count } of your patches.
    }
patches-break = { $owned ->
        [yes] The { $kinds } of “{ $owner }”
       *[no] Your custom { $archive }'s { $kinds }
    } need { $own ->
        [yes] what { $wanted } has now, which this release leaves out.
       *[no] { $wanted }, which installing “{ $name }” would override.
    }
patches-overridden-tables = { $owned ->
        [yes] “{ $owner }”'s { $archive }
       *[no] { $archive }
    } would override the tables “{ $name }” brings: { $tables }.
patches-overridden-others = { $owned ->
        [yes] “{ $owner }”'s { $archive }
       *[no] { $archive }
    } would override { $others } “{ $name }” brings.
patches-overrides-tables = { $owned ->
        [yes] “{ $owner }”'s { $archive }
       *[no] { $archive }
    } overrides the tables it brings: { $tables }.
patches-overrides-others = { $owned ->
        [yes] “{ $owner }”'s { $archive }
       *[no] { $archive }
    } overrides { $others } it brings.
patches-replaces-tables = Installing “{ $name }” would override the tables { $owned ->
        [yes] “{ $owner }”
       *[no] your custom { $archive }
    } replaces: { $tables }.
patches-replaces-others = Installing “{ $name }” would override { $others } { $owned ->
        [yes] “{ $owner }”
       *[no] your custom { $archive }
    } replaces.

## Downloads: the client download, the transfer, the torrent form

# The download's counts, lines, banners and buttons
download-n-files = { $count ->
        [one] 1 file
       *[other] { $count } files
    }
download-n-minutes = { $count ->
        [one] 1 minute
       *[other] { $count } minutes
    }
download-n-hours = { $count ->
        [one] 1 hour
       *[other] { $count } hours
    }
download-the-torrent = the torrent
download-close-the-game = Close the game first: repairing replaces some of its files.
download-close-the-game-first = Close the game first.
download-finding-torrent = Finding its torrent…
download-checking = Checking: { $percent }
download-repairing = Repairing: { $percent }
download-left-alone = { $spared ->
        [one] ; 1 that a mod replaced is left alone
       *[other] ; { $spared } that mods replaced are left alone
    }
download-intact = Every file is intact{ $spared }.
download-damaged = { $files ->
        [one] 1 file is missing or changed{ $spared }.
       *[other] { $files } files are missing or changed{ $spared }.
    }
download-repaired = Repaired: every file is intact{ $spared }.
download-patches-fine = Nothing is wrong with its patches.
download-patches-look = { $things ->
        [one] 1 thing to look at: see the check.
       *[other] { $things } things to look at: see the check.
    }
download-getting-exe = Downloading Wow.exe of { $name }, to check its version
download-progress = { $verb } { $name }: { $percent }
download-putting-in-place = Putting the files of { $name } in place: { $percent }
download-verb = Downloading
download-verb-repair = Repairing
download-unsupported-client = This is not a client the launcher supports: { $error }
download-stopped = the download stopped
download-mods-check-failed = Could not check the files of the mods: { $error }
download-check-failed = Could not check the client's files: { $error }
download-delete-language-failed = Could not delete { $language }: { $error }
download-ready-failed = Could not ready the files to download: { $error }
download-move-failed = Could not put the files in place: { $error }
download-ready-to-play = Downloaded { $name }: it is ready to play.
download-language-downloaded = Downloaded { $language } for { $name }.
download-repaired-notice = { $files ->
        [one] Repaired { $name }: 1 file downloaded.
       *[other] Repaired { $name }: { $files } files downloaded.
    }
download-tidy-failed = Could not tidy up after a download: { $error }
download-show = Show
download-hide = Hide
download-stop = Stop
download-cancel = Cancel
download-close = Close
download-not-now = Not now
download-repair = Repair
download-keep-it = Keep it
download-delete = Delete
download-discard = Discard
download-resume = Resume download
download-download = Download
download-confirm-discard = Delete what was downloaded of { $name }? It can't be resumed then.
download-not-fully = { $name } is not fully downloaded yet.

# The dialog
download-stopping = Stopping…
download-finding = Finding the torrent…
download-connecting = Connecting…
download-getting-exe-check = Downloading Wow.exe, to check this is a 3.3.5a client.
download-reading-exe = Reading Wow.exe…
download-language-choice = { $language } ({ $size })
download-label-languages = Languages
download-button = Download { $size }
download-supported = This torrent holds a client the launcher supports.
download-label-version = Version
download-label-size = Size
download-label-files = Files
download-label-folder = Folder
download-comparing = Comparing the client's files with its torrent…
download-checking-mods = Checking the files of the mods installed…
download-all-intact = Every file is as its torrent has it: there is nothing to repair.
download-readying = Readying the files to download…
download-downloaded-wait = Downloaded. The files go in place once the game is closed.
download-putting = Putting the files in place…
download-title-new = A client from a torrent
download-title-files = The files of { $name }
download-title-language = { $language } for { $name }
download-title-languages = The languages of { $name }
download-summary-looking = Looking at { $name }…
download-summary-identifying = Downloading Wow.exe of { $name }…
download-summary-ready = { $name } is ready to download.
download-summary-checking = Checking the files of { $name }: { $percent }
download-summary-checking-mods = Checking the mods of { $name }: { $percent }
download-summary-checked = { $name } was checked.
download-summary-intact = Every file of { $name } is intact.
download-summary-damaged = Files of { $name } are missing or changed.
download-summary-languages = The languages of { $name }.
download-summary-starting = { $verb } { $name }…
download-summary-downloading = { $verb } { $name }: { $percent }, { $speed }/s
download-summary-failed = { $name }: { $error }

# Finding the torrent and starting
download-torrent-failed = Could not get the torrent: { $error }
download-folder-taken = { $folder } is there already: choose another folder to download into.
download-not-torrent = This is { $error }
download-no-client = This torrent holds no WoW client: no Wow.exe beside a Data folder.
download-client-folder = This torrent has the client in a folder named { $client }: give { $root } that name to check it against this torrent.
download-torrent-changed = The torrent of { $name } changed, and holds the client elsewhere now: add it as a new client.
download-torrent-of-failed = Could not get the torrent of { $name }: { $error }
download-torrent-other = The torrent found for { $name } is another one: { $info_hash }
download-engine-failed = Could not start BitTorrent: { $error }
download-begin-failed = Could not begin downloading: { $error }

# How a download goes
download-checking-existing = Checking what is there already…
download-of-total = { $done } of { $total }
download-label-peers = Peers
download-peers = { $connected } connected, { $connecting } connecting
download-label-pieces = Pieces
download-pieces = { $had } of { $pieces }
download-label-speed = Speed
download-speed = { $down }/s down, { $up }/s up
download-label-time-left = Time left
download-unknown = Unknown
download-less-than-minute = Less than a minute
download-about = About { $time }
download-hours-minutes = { $hours } { $minutes }

# What a check says
download-checked-unreadable = This client's patches couldn't be looked at, so there is nothing to tell yet.
download-checked-fine = Nothing is wrong with this client's patches, and every mod is as released.
download-checked-things = { $things ->
        [one] This client has 1 thing to look at:
       *[other] This client has { $things } things to look at:
    }
download-deeper = Want a deeper check? Set the torrent this client came from, and the check will also compare every file with it and repair what's off.
download-patches-and-mods-fine = Nothing is wrong with its patches, and every mod is as released.
download-and-more = and { $count } more
download-and-more-files = { $files ->
        [one] and 1 file more
       *[other] and { $files } files more
    }
download-and-more-ellipsis = … and { $count } more
download-missing-path = { $path } (missing)
download-damaged-summary = { $files ->
        [one] 1 file is missing or changed: repairing downloads { $size }.
       *[other] { $files } files are missing or changed: repairing downloads { $size }.
    }
download-settings-stay = Your settings, addons and realmlist stay as they are.
download-spared = { $count ->
        [one] 1 file that a mod replaced is left alone.
       *[other] { $count } files that mods replaced are left alone.
    }
download-unexpected = Not from the torrent, and left as they are: { $list }.

# The languages of a client
download-played-tip = The game plays in it: switch to another language first.
download-game-plays = The game plays in it.
download-set-torrent = Set the client's torrent to download other languages.
download-no-other-language = Its torrent has no other language.
download-again-yes = Its torrent has it, to download it again.
download-again-no = Without the client's torrent, it can't be downloaded again.
download-delete-language = Delete { $language } from { $name }? Its folder in Data goes, with its realmlist. { $again }
download-in-client = In this client
download-to-download = To download

# The transfer of addons and saved settings
transfer-importing-settings = Importing saved settings
transfer-export-title = Export the addons and their saved settings
transfer-import-title = Import addons and saved settings
transfer-zip-archive = Zip archive
transfer-export-failed = Could not export to { $path }: { $error }
transfer-import-failed = Could not import: { $error }
transfer-restore-failed = Could not restore the saved settings, so nothing was installed either: { $error }
transfer-to-install = To install
transfer-nothing-to-install = Nothing to install.
transfer-already-here = Already here, left as they are
transfer-unavailable = No longer available, so not installed
transfer-manual = Installed by hand on the other computer: install these yourself
transfer-replaced = Saved settings already here, replaced
transfer-no-settings = It holds no saved settings.
transfer-restores = { $count ->
        [one] Restores 1 saved settings file.
       *[other] Restores { $count } saved settings files.
    }
transfer-replaces = { $count ->
        [one] 1 of them replaces a file already here, and the settings it holds.
       *[other] { $count } of them replace files already here, and the settings they hold.
    }
transfer-import-question = Import { $file }?
transfer-cancel = Cancel
transfer-import = Import

# The torrent engine's own errors
torrent-stuck = the BitTorrent engine stopped answering
torrent-not-listed = the torrent was not listed
torrent-nobody = nobody sharing it was found
torrent-only-listed = the torrent was only listed
torrent-too-big = { $url } is too big for a .torrent file

## Errors: what went wrong, written in lower case because it follows a colon.
## What the operating system, an archive reader or a parser says comes unchanged.

error-io = { $path }: { $error }
error-not-a-client = no Wow.exe found in { $path }
error-unknown-version = could not read the game version from { $path }
error-no-headers = { $path } has no Windows program headers
error-unsupported-version = version { $version } is not supported; only 3.3.5a is
error-unknown-archive = the file is not a zip, 7z or rar archive
error-zip = zip: { $error }
error-seven-zip = 7z: { $error }
error-rar = rar: { $error }
error-unsafe-entry = a file in the archive would land outside its folder: { $entry }
error-no-addon = no addon in it: no folder holds a .toc file
error-changed = it has changed: it no longer holds { $folders }
error-in-addons = { $path } is in Interface/AddOns already
error-checksum = { $file } isn't the file its release has
error-not-in-release = { $file } is missing from the download
error-undownloaded = { $url } wasn't downloaded
error-torrent = not a usable torrent: { $reason }
error-mpq = { $archive }: { $reason }
error-foreign = { $count ->
        [one] { $files } in the client folder belongs to something else
       *[other] { $files } in the client folder belong to something else
    }
error-no-language = the client has no language data in its Data folder
error-invalid-name = invalid addon folder name: { $name }
error-no-locale = the client has no Data/{ $locale } folder
error-played-locale = the game plays in { $locale }: switch it to another language first
error-outside-wtf = refusing to delete { $path }: not inside the client's WTF folder
error-catalog = invalid list of addons: { $error }
error-catalog-version = the list of addons uses format version { $version }, which this version of the launcher does not support
error-mods = invalid list of mods: { $error }
error-mods-version = the list of mods uses format version { $version }, which this version of the launcher does not support
error-config-read = invalid settings file: { $error }
error-config-write = could not write the settings: { $error }
error-not-an-export = { $path } is not an export of the launcher: { $reason }
error-export-version = the export uses format version { $version }, which this version of the launcher does not support
error-launch = invalid { $setting }: { $problem }

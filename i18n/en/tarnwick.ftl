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
game-command-not-found = Could not start the game: { $program } was not found.
game-command-not-run = Could not run { $program }: { $error }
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
github-no-address = { $url } is no address: { $error }
github-too-many-redirects = { $url } redirected more than { $count } times
github-bad-redirect = { $from } redirected to { $location }: { $error }
github-unencrypted-redirect = { $from } redirected to an unencrypted address, { $next }
gitlab-limited = GitLab is limiting downloads right now. Try again in a minute.

## Addons: the list, the cards, the confirmations, the external install, the recognition

## Clients: the page, the mods, the patches

## Downloads: the client download, the transfer, the torrent form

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

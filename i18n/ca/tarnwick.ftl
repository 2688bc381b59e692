# Catalan text of the launcher.
# Each message carries the same arguments as in English (en/tarnwick.ftl).

language-name = Català

## Settings: the Settings page

settings-github = GitHub
settings-github-about = Molts addons es baixen de GitHub, que limita les baixades fetes sense compte. Amb la sessió iniciada, els límits són molt més alts.
settings-use-cli = Fes servir la meva sessió de la CLI de GitHub (gh auth token)
settings-token-hint = O defineix { $first } o { $second } abans d'iniciar el llançador. El llançador no desa mai cap token.
settings-downloads-status = Baixades actuals:
settings-discord = Discord
settings-on-discord = A partir de la propera partida, l'aplicació d'escriptori de Discord mostra que jugues a World of Warcraft 3.3.5a mentre s'executa un joc iniciat des d'aquí, fins i tot amb el llançador tancat.
settings-show-on-discord = Mostra a Discord quan estic jugant
settings-game = Joc
settings-minimize = Minimitza el llançador quan comenci el joc
settings-language = Idioma
settings-language-system = Idioma del sistema
settings-missing-addon = Hi falta algun addon? Demana'l a
settings-or-on = o a

## Window: the sidebar, the header, the toasts, the game, the setup form, the recovery screen,
## the self-update, GitHub

sidebar-addons = Addons
sidebar-mods = Mods
sidebar-clients = Clients
sidebar-settings = Configuració
sidebar-new-version = Nova versió { $version } ↗
sidebar-newer = S'ha publicat un llançador més recent. Això n'obre la pàgina, on hi ha les baixades.
update-download = Actualitza
update-downloading = S'està baixant… { $percent }%
update-restart = Reinicia per actualitzar
update-busy = Acaba o atura abans el que està en curs: { $list }
update-game-running = Tanca abans el joc: Windows reté el fitxer del llançador mentre el joc s'executa.
update-download-failed = No s'ha pogut baixar l'actualització: { $error }
update-not-applied = No s'ha pogut aplicar l'actualització: { $error }
update-wrong-size = han arribat { $received } bytes de { $size }
update-wrong-checksum = la seva suma de verificació no és la publicada
header-no-client = Cap client seleccionat
header-opening = S'està obrint…
header-not-usable = No és un client utilitzable
header-select-client = Selecciona un client
header-realm = Regne
header-play = Juga
header-setting-up = S'està preparant…
header-game-running = Joc en marxa
errors-dismiss = Descarta
window-refresh = Recarrega
window-refreshing = S'està recarregant…
window-refresh-hint = Drecera: F5
window-open-addons = Obre la carpeta AddOns
window-export = Exporta…
window-export-hint = Desa la llista d'addons i la seva configuració desada en un fitxer zip, per importar-la en un altre ordinador. Els fitxers que conté porten el nom del teu compte i dels teus personatges.
window-import = Importa…
window-import-hint = Instal·la els addons que llista una exportació i en restaura la configuració desada, després de mostrar què farà.
window-reading-addons = S'estan llegint els addons…
window-select-for-mods = Selecciona un client per veure'n els mods.
window-one-download = Espera que acabi la baixada o la comprovació en curs, o atura-la, abans de començar-ne una altra.
window-installed = Instal·lat des de { $from }: { $folders }.
window-recognized = { $count ->
        [one] S'ha reconegut 1 addon: ara consta com a instal·lat.
       *[other] S'han reconegut { $count } addons: ara consten com a instal·lats.
    }
window-exported = Exportat a { $path }: { $addons ->
        [one] 1 addon
       *[other] { $addons } addons
    } i { $files ->
        [one] 1 fitxer de configuració desada
       *[other] { $files } fitxers de configuració desada
    }.
window-restored = { $files ->
        [one] S'ha restaurat 1 fitxer de configuració desada.
       *[other] S'han restaurat { $files } fitxers de configuració desada.
    }
window-restored-installing = { $files ->
        [one] S'ha restaurat 1 fitxer de configuració desada
       *[other] S'han restaurat { $files } fitxers de configuració desada
    } i { $addons ->
        [one] s'està instal·lant 1 addon
       *[other] s'estan instal·lant { $addons } addons
    }: cada targeta en mostra el progrés.
window-not-opened = No s'ha pogut obrir { $path }: { $error }
window-not-saved = No s'ha pogut desar la configuració: { $error }
window-client-not-read = No s'ha pogut llegir el client: { $error }
window-catalog-not-fetched = No s'ha pogut obtenir la llista d'addons: { $error }
window-catalog-not-refreshed = No s'ha pogut actualitzar la llista d'addons; es mostra l'última obtinguda: { $error }
window-quit-title = Vols sortir ara?
window-quit-finished = Ja ha acabat tot.
window-quit-explanation = Sortir ara ho deixa a mitges. Un addon interromput pot haver de tornar-se a instal·lar; un mod, reparar-se abans que comenci el joc, i una baixada, reprendre's.
window-keep-open = Mantén obert el llançador
window-quit = Surt
window-quit-anyway = Surt igualment
game-keeps-settings = Tanca abans el joc: reescriu la configuració desada quan tanques la sessió.
game-keeps-config = Tanca abans el joc: reescriu Config.wtf quan surt.
game-keeps-exe = Tanca abans el joc: Wow.exe no pot canviar mentre s'executa.
game-started-elsewhere = El joc no s'ha iniciat des d'aquí, així que no s'hi ha preparat res: ni Discord ni cap programa que s'executi amb ell.
game-prefix-not-moved = no s'ha pogut treure el prefix de Wine del client de la seva carpeta: { $error }
game-not-started = No s'ha pogut iniciar World of Warcraft: { $error }
game-command-not-found = No s'ha pogut iniciar el joc: no s'ha trobat { $program }.
game-command-not-run = No s'ha pogut executar { $program }: { $error }
game-exited = World of Warcraft ha acabat amb l'estat { $code }.
setup-title = Afegeix un client de WoW 3.3.5a
setup-mode-folder = Una carpeta d'aquest ordinador
setup-mode-torrent = Baixa amb un torrent
setup-folder-about = Tria la carpeta que conté Wow.exe. De moment només s'admeten clients 3.3.5a (build 12340).
setup-browse = Navega…
setup-choose-file = Tria un fitxer…
setup-torrent-about = Indica un enllaç magnet, l'adreça d'un fitxer .torrent o el fitxer mateix. El llançador comprova que conté un client 3.3.5a abans de baixar-lo.
setup-torrent-placeholder = magnet:?xt=… o https://…/client.torrent
setup-hd-community = La comunitat que fa el client HD en comparteix el torrent a
setup-hd-discord = Discord ↗
setup-download-into = Baixa a
setup-into-about = Una carpeta buida rep el client mateix; una que ja conté alguna cosa en rep una per a ell, amb el nom del torrent.
setup-choose-into = Tria una carpeta on baixar-lo.
setup-cancel = Cancel·la
setup-add-client = Afegeix el client
setup-continue = Continua
setup-choosing = S'està triant…
setup-checking = S'està comprovant…
setup-pick-client = Selecciona la teva carpeta de WoW 3.3.5a (la que té Wow.exe)
setup-pick-torrent = Selecciona el fitxer .torrent del client
setup-torrent-filter = Torrent
setup-pick-into = Selecciona on baixar el client
recovery-title = No es pot llegir el fitxer de configuració
recovery-about = Conté les carpetes de client que vas afegir al llançador. No s'ha canviat res: el llançador s'ha aturat abans de fer-lo servir o desar-lo.
recovery-show-folder = Mostra'l al gestor de fitxers
recovery-edit = Edita el fitxer de configuració a mà
recovery-read-again = Torna'l a llegir
recovery-retried = S'acaba de tornar a llegir: encara no es pot llegir.
recovery-forgets-nothing = No s'hi distingeix cap carpeta de client, així que sobreescriure'l no perd res de reconeixible. Si havies afegit clients, els hauries de tornar a afegir.
recovery-forgets-one = Sobreescriure'l oblida la carpeta de client que conté, que hauries de tornar a afegir:
recovery-forgets-many = Sobreescriure'l oblida les { $count } carpetes de client que conté, i quina estava seleccionada. Les hauries de tornar a afegir:
recovery-unaffected = Els teus clients, els seus addons i la seva configuració desada no es veuen afectats en cap cas.
recovery-quit = Surt per arreglar-ho a mà
recovery-overwrite = Sobreescriu amb una configuració nova
github-limited = GitHub està limitant les baixades sense compte. Torna-ho a provar més tard o inicia la sessió a GitHub a Configuració.
github-limited-signed-in = GitHub està limitant les baixades ara mateix. Torna-ho a provar més tard.
github-anonymous = anònimes
github-asking = s'està consultant la CLI de GitHub…
github-signed-in-environment = amb la sessió iniciada amb el token de { $variable }
github-signed-in-cli = amb la sessió iniciada amb el teu compte de la CLI de GitHub
github-cli-missing = anònimes, perquè la CLI de GitHub no està instal·lada
github-cli-failed = anònimes, perquè la CLI de GitHub no ha donat cap sessió: { $why }
github-no-token = no ha mostrat cap token
github-no-address = { $url } no és cap adreça: { $error }
github-too-many-redirects = { $url } ha redirigit més de { $count } vegades
github-bad-redirect = { $from } ha redirigit a { $location }: { $error }
github-unencrypted-redirect = { $from } ha redirigit a una adreça sense xifrar, { $next }
gitlab-limited = GitLab està limitant les baixades ara mateix. Torna-ho a provar d'aquí a un minut.

## Addons: the list, the cards, the confirmations, the external install, the recognition

## Clients: the page, the mods, the patches

## Downloads: the client download, the transfer, the torrent form

## Errors: what went wrong, written in lower case because it follows a colon.
## What the operating system, an archive reader or a parser says comes unchanged.

error-io = { $path }: { $error }
error-not-a-client = no s'ha trobat Wow.exe a { $path }
error-unknown-version = no s'ha pogut llegir la versió del joc de { $path }
error-no-headers = { $path } no té capçaleres de programa de Windows
error-unsupported-version = la versió { $version } no és compatible; només ho és la 3.3.5a
error-unknown-archive = el fitxer no és un arxiu zip, 7z ni rar
error-zip = zip: { $error }
error-seven-zip = 7z: { $error }
error-rar = rar: { $error }
error-unsafe-entry = un fitxer de l'arxiu quedaria fora de la seva carpeta: { $entry }
error-no-addon = no conté cap addon: cap carpeta no té un fitxer .toc
error-changed = ha canviat: ja no conté { $folders }
error-in-addons = { $path } ja és a Interface/AddOns
error-checksum = { $file } no és el fitxer que porta la seva versió
error-not-in-release = falta { $file } a la baixada
error-undownloaded = { $url } no s'ha baixat
error-torrent = no és un torrent utilitzable: { $reason }
error-mpq = { $archive }: { $reason }
error-foreign = { $count ->
        [one] { $files } de la carpeta del client pertany a una altra cosa
       *[other] { $files } de la carpeta del client pertanyen a una altra cosa
    }
error-no-language = el client no té dades d'idioma a la seva carpeta Data
error-invalid-name = nom de carpeta d'addon no vàlid: { $name }
error-no-locale = el client no té cap carpeta Data/{ $locale }
error-played-locale = el joc s'executa en { $locale }: canvia'l abans a un altre idioma
error-outside-wtf = no s'esborrarà { $path }: no és dins de la carpeta WTF del client
error-catalog = llista d'addons no vàlida: { $error }
error-catalog-version = la llista d'addons fa servir la versió de format { $version }, que aquesta versió del llançador no admet
error-mods = llista de mods no vàlida: { $error }
error-mods-version = la llista de mods fa servir la versió de format { $version }, que aquesta versió del llançador no admet
error-config-read = fitxer de configuració no vàlid: { $error }
error-config-write = no s'ha pogut escriure la configuració: { $error }
error-not-an-export = { $path } no és una exportació del llançador: { $reason }
error-export-version = l'exportació fa servir la versió de format { $version }, que aquesta versió del llançador no admet
error-launch = paràmetre no vàlid ({ $setting }): { $problem }

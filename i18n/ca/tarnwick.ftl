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
game-command-not-found = no s'ha trobat { $program }
game-command-not-run = no s'ha pogut executar { $program }: { $error }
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
setup-no-picker = No hi ha cap selector de fitxers disponible: instal·la xdg-desktop-portal, zenity o kdialog.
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
github-cli-no-answer = no ha respost en 30 segons
github-no-address = { $url } no és cap adreça: { $error }
github-too-many-redirects = { $url } ha redirigit més de { $count } vegades
github-bad-redirect = { $from } ha redirigit a { $location }: { $error }
github-unencrypted-redirect = { $from } ha redirigit a una adreça sense xifrar, { $next }
gitlab-limited = GitLab està limitant les baixades ara mateix. Torna-ho a provar d'aquí a un minut.

## Addons: the list, the cards, the confirmations, the external install, the recognition

addons-stopped = S'ha aturat la baixada de { $name }.
addons-installing = S'està instal·lant { $name }
addons-installing-from = S'està instal·lant des de { $name }
addons-not-installed-waiting = { $name } no s'ha instal·lat: substituiria carpetes que ja existeixen, i { $pending } està esperant una resposta sobre això. Instal·la'l després.
addons-not-installed-busy = { $name } no s'ha instal·lat: substituiria carpetes de { $other }, que s'està instal·lant. Espera que acabi.
addons-an-addon = un addon
addons-install-failed = No s'ha pogut instal·lar { $name }: { $error }
addons-cant-install-now = { $name } no es pot instal·lar ara mateix.
addons-install-from-failed = No s'ha pogut instal·lar des de { $path }: { $error }
addons-folders-busy = { $name } no pot començar ara: una altra instal·lació o acció està canviant { $folders }. Torna-ho a provar quan acabi.
addons-status-all = Tots els addons ({ $count })
addons-status-installed = Instal·lats ({ $count })
addons-status-updatable = Amb actualització ({ $count })
addons-status-not-installed = No instal·lats ({ $count })
addons-status-attention = Requereixen atenció ({ $count })
addons-status-leftover = Dades sobrants ({ $count })
addons-origin-any = Totes les fonts
addons-origin-manual = Instal·lats a mà
addons-order-name = Ordena per nom
addons-order-updated = Més recents
addons-search-placeholder = Cerca addons…
addons-external-prompt = Tens un addon de fora?
addons-external-install = Instal·la…
addons-reading = S'està llegint Interface/AddOns…
addons-select-client = Selecciona un client per veure'n els addons.
addons-attention-pending = El que requereix atenció es mostra quan s'hagin revisat els pedaços d'aquest client: alguns addons hi vénen a dins.
addons-no-match = Cap addon no hi coincideix.
addons-fetching = S'està obtenint la llista d'addons…
addons-none-listed = Encara no hi ha addons a la llista: comprova la connexió i torna-ho a provar.
addons-try-again = Torna-ho a provar
addons-none-installed = Encara no hi ha cap addon instal·lat.
addons-all-up-to-date = Tots els addons instal·lats estan al dia.
addons-all-installed = Tots els addons disponibles estan instal·lats.
addons-all-load = Tots els addons instal·lats es carreguen bé.
addons-no-leftover = No hi ha dades sobrants.
addons-leftover-pending = Les dades sobrants es mostren quan s'hagin revisat els pedaços d'aquest client: alguns addons hi vénen a dins.
addons-leftover-no-match = Cap dada sobrant no hi coincideix.
addons-leftover-title = Dades sobrants
addons-leftover-about = Configuració desada d'addons que ja no estan instal·lats.
addons-delete-all = Esborra-ho tot
addons-leftover-all = tots els addons que ja no estan instal·lats
addons-delete = Esborra
addons-files = { $count ->
        [one] 1 fitxer
       *[other] { $count } fitxers
    }
addons-clear-filters = Treu els filtres
addons-unavailable = Les baixades no estan disponibles: { $error }
addons-pick-folder = Instal·la un addon des d'una carpeta
addons-pick-archive = Instal·la un addon des d'un arxiu
addons-archive-filter = Arxiu (zip, 7z, rar)
addons-archive-too-big = l'arxiu ocupa { $size }, més del que baixa el llançador
addons-archive-too-big-stream = l'arxiu ocupa més de { $size }, i el llançador no el baixa
card-installed = Instal·lat
card-modified = Modificat
card-update-available = Actualització disponible
card-no-longer-available = Ja no està disponible
card-installed-manually = Instal·lat a mà
card-no-toc = Sense { $name }.toc: no es carrega
card-made-for = Fet per a { $version }
card-load-on-demand = Càrrega a demanda
card-auto = Automàtic ({ $source })
card-source-hint = D'on s'instal·la: el més recent o la font triada. Si falla, no es prova res més.
card-progress-of = { $source }: { $received } / { $total }
card-progress = { $source }: { $received }
card-cancel = Cancel·la
card-installing = S'està instal·lant…
card-cancelling = S'està cancel·lant…
card-update-to = Actualitza a { $version }
card-reinstall = Reinstal·la
card-install = Instal·la
card-changes = Canvis ↗
card-repair = Repara
card-clean-data = Neteja les dades
card-uninstall = Desinstal·la
card-version-update = Instal·lada la { $installed } · Nova versió { $offered } disponible{ $folder }
card-version-ahead = Instal·lada la { $installed } · La teva versió és més recent que la { $offered } disponible per baixar{ $folder }
card-version = Versió { $version }
card-by = de { $author }
card-updated = Actualitzat el { $date }
card-link = { $label } ↗
card-required-by = Requerit per: { $list }
card-optionally-used-by = Usat opcionalment per: { $list }
card-missing = Dependències que falten:
card-install-dependency = Instal·la { $name }
card-not-available = No està disponible aquí: instal·la'l tu mateix.
card-folders = Carpetes: { $list }
card-changed-more = { $files } i { $count } més
card-changed = Ha canviat des que es va instal·lar: { $files }.
card-changed-reinstall = Ha canviat des que es va instal·lar: { $files }. Reinstal·lar restaura la versió instal·lada.
card-update-hint = Instal·lada la { $installed }; està disponible la { $offered }{ $has_source ->
        [0] {""}
       *[other] {" "}de { $source }
    }{ $has_updated ->
        [0] {""}
       *[other] , actualitzada el { $updated }
    }.
card-update-hint-folder = { $folder }: instal·lada la { $installed }; està disponible la { $offered }{ $has_source ->
        [0] {""}
       *[other] {" "}de { $source }
    }{ $has_updated ->
        [0] {""}
       *[other] , actualitzada el { $updated }
    }.
card-source-from = De { $source }{ $has_updated ->
        [0] {""}
       *[other] , actualitzat el { $updated }
    }.
card-made-for-one = El seu .toc declara la interfície { $interface }
card-made-for-many = Els seus fitxers .toc declaren les interfícies { $interfaces }
card-made-for-hint = { $declared }; la de 3.3.5a és { $current }. El joc el marca com a desactualitzat i només el carrega si es marca “Load out of date AddOns” a la pantalla de selecció de personatge. Tot i així, pot ser que no funcioni, o només en part.
confirm-folders = { $count ->
        [one] 1 carpeta
       *[other] { $count } carpetes
    }
confirm-files = { $count ->
        [one] 1 fitxer
       *[other] { $count } fitxers
    }
confirm-characters = { $count ->
        [one] 1 personatge
       *[other] { $count } personatges
    }
confirm-describe-uninstall = S'està desinstal·lant { $title }: { $folders }
confirm-describe-uninstall-data = S'està desinstal·lant { $title }: { $folders } i { $files } de configuració desada
confirm-describe-repair = S'està reparant { $folder }
confirm-describe-clean = S'està esborrant la configuració desada de { $title }: { $files }
confirm-failed-uninstall = No s'ha pogut desinstal·lar { $title }
confirm-failed-repair = No s'ha pogut reparar { $folder }
confirm-failed-clean = No s'han pogut esborrar les dades desades de { $title }
confirm-uninstall-title = Vols desinstal·lar { $title }?
confirm-uninstall-all = S'esborraran aquestes carpetes i fitxers de configuració.
confirm-uninstall-folders = S'esborraran aquestes carpetes d'Interface/AddOns.
confirm-action-uninstall = Desinstal·la
confirm-repair-title = Vols reparar { $folder }?
confirm-repair-explanation = El client només carrega Interface/AddOns/<Nom>/<Nom>.toc. Cada carpeta d'addon que hi hagi dins d'aquesta puja a Interface/AddOns, amb el nom del seu fitxer .toc, i substitueix les carpetes amb el mateix nom. Tota la resta que conté s'esborra.
confirm-action-repair = Repara
confirm-clean-title = Vols esborrar les dades desades de { $title }?
confirm-clean-explanation = S'esborraran aquests fitxers de SavedVariables, cosa que restableix la configuració que contenen.
confirm-action-delete = Esborra
confirm-also-delete = Esborra també la seva configuració desada ({ $count ->
        [one] 1 fitxer
       *[other] { $count } fitxers
    })
confirm-deleting-resets = Esborrar-los restableix la configuració que contenen.
confirm-stays-in-wtf = Es queden a WTF per a una reinstal·lació i apareixen a Dades sobrants.
confirm-requires = { $names } { $count ->
        [one] requereix
       *[other] requereixen
    } { $title } i no es { $count ->
        [one] carregarà
       *[other] carregaran
    } sense ell.
confirm-optionally-uses = { $names } { $count ->
        [one] fa servir
       *[other] fan servir
    } { $title } de manera opcional; la resta continua funcionant sense ell.
confirm-conflict-describe = S'està instal·lant { $name }: primer es desinstal·la { $addons }
confirm-conflict-question = Vols desinstal·lar primer { $addons } i després instal·lar “{ $name }”?
confirm-conflict-requires = { $names } { $count ->
        [one] requereix
       *[other] requereixen
    } “{ $name }”, així que aquesta substitució { $count ->
        [one] l'espatllaria
       *[other] els espatllaria
    }. Desinstal·la primer { $names }.
confirm-conflict-title = Vols instal·lar { $name }?
confirm-conflict-explanation = Algunes carpetes de “{ $name }” ja existeixen a Interface/AddOns i pertanyen { $count ->
        [one] a l'addon
       *[other] als addons
    } { $addons }.
confirm-conflict-action = Substitueix { $names }
confirm-cancel = Cancel·la
confirm-names-and = { $rest } i { $last }
confirm-no-saved = No s'ha trobat cap configuració desada.
confirm-saved = Configuració desada en { $total }.
confirm-saved-account = Configuració desada en { $total }, compartida per tot el compte.
confirm-saved-characters = Configuració desada en { $total }, per a { $characters }.
confirm-saved-both = Configuració desada en { $total }: { $account } compartits per tot el compte i { $character_files } per a { $characters }.
external-choose-file = Tria un fitxer…
external-choose-folder = Tria una carpeta…
external-reading = S'està llegint…
external-installing = S'està instal·lant…
external-title = Instal·la un addon
external-about = Des d'un arxiu (zip, 7z o rar) o una carpeta que el contingui. Apareix com a instal·lat a mà: per actualitzar-lo, instal·la'n una versió més recent de la mateixa manera.
external-cancel = Cancel·la
external-install = Instal·la
external-from = de { $name }
external-already-installed = ja instal·lat des de { $source }
external-choose-folders = Tria les carpetes que vols instal·lar a Interface/AddOns:
external-replaces-listed = Substitueix { $name }, instal·lat des de { $source }: ja no s'actualitzarà des d'allà.
external-replaces = Substitueix la carpeta { $name } que ja hi ha.
external-made-for = { $name } es va fer per a { $version }: pot ser que no funcioni a 3.3.5a.
external-requires = { $name } requereix { $dependency }, que no s'instal·larà.
recognize-failed = No s'han pogut reconèixer els addons: { $error }
recognize-proposal-one = { $name } es va instal·lar sense el llançador i també està disponible aquí. Vols reconèixer-lo, perquè aparegui com a instal·lat i es pugui actualitzar des d'aquí?
recognize-proposal-many = { $count } addons instal·lats sense el llançador també estan disponibles aquí. Vols reconèixer-los, perquè apareguin com a instal·lats i es puguin actualitzar des d'aquí?
recognize-details = Detalls
recognize-not-now = Ara no
recognize-folders = Carpetes: { $list }
recognize-title = Addons per reconèixer
recognize-about = Aquestes carpetes d'Interface/AddOns són exactament el que instal·la un dels addons disponibles aquí. Reconèixer-les les registra com a instal·lades des d'ell, perquè es puguin actualitzar, reinstal·lar i desinstal·lar com qualsevol altre. Els seus fitxers queden tal com són: cada carpeta només rep un petit fitxer .tarnwick.toml que anota d'on ve.
recognize-close = Tanca
recognize-recognizing = S'està reconeixent…
recognize-recognize = Reconeix

## Clients: the page, the mods, the patches

clients-run-with-the-game = Executa mentre el joc s'executa
clients-with-the-game = S'inicia amb el joc i s'atura quan es tanca, com ara un programa amb què funciona el joc. %gamefolder% representa la carpeta del client.
clients-no-server = El joc no es pot connectar sense un servidor: el fitxer necessita una línia com ara set realmlist logon.example.com
clients-bare-host = El joc ignora “{ $host }” a realmlist.wtf: una línia només fixa el servidor com a set realmlist { $host }.
clients-no-realmlist = El joc no es pot connectar sense un realmlist.wtf a la carpeta del seu idioma dins de Data, amb una línia com ara set realmlist logon.example.com
clients-could-not-switch = No s'ha pogut canviar l'idioma a { $locale }: { $error }
clients-could-not-change-exe = No s'ha pogut canviar Wow.exe: { $error }
clients-select-torrent-file = Selecciona el fitxer .torrent del client
clients-select-a-client = Selecciona un client
clients-add-a-client = Afegeix un client
clients-remove-hint = Treu aquest client del llançador. La seva carpeta es queda com està.
clients-remove-question = Vols treure { $path } del llançador? La seva carpeta es queda com està.
clients-cancel = Cancel·la
clients-remove = Treu
clients-realmlist = Realmlist
clients-from-settings = { $host } (de la configuració del joc)
clients-not-set = Sense definir
clients-no-realmlist-file = Sense realmlist.wtf
clients-edit-realmlist-hint = Edita realmlist.wtf
clients-reread-realmlist-hint = Torna a llegir realmlist.wtf
clients-size = Mida
clients-could-not-read-folder = No s'ha pogut llegir la carpeta: { $error }
clients-reading-folder = S'està llegint la carpeta…
clients-folder = Carpeta
clients-version = Versió
clients-added-variables = S'afegeixen a l'entorn del joc, com a paraules NOM=valor separades per espais.
clients-environment-variables = Variables d'entorn
clients-command = Ordre
clients-starting-the-game = Inici del joc
clients-torrent = Torrent
clients-change = Canvia…
clients-set-ellipsis = Defineix…
clients-set = Defineix
clients-source-placeholder = magnet:?xt=… o https://…/client.torrent
clients-choose-file = Tria un fitxer…
clients-source-help = Un enllaç magnet, l'adreça d'un fitxer .torrent o el fitxer mateix: el torrent amb què es va baixar el client. El llançador hi comprova els fitxers del client, repara els que falten o han canviat i en baixa els altres idiomes.
clients-languages = Idiomes
clients-none-found = No se n'ha trobat cap
clients-language = Idioma
clients-manage = Gestiona…
clients-check = Comprova
clients-file-integrity = Integritat
clients-large-address-aware = Fins a 4 GB (Large Address Aware)
clients-memory = Memòria
clients-memory-hint = El joc és un programa de 32 bits, que rep 2 GB de memòria tret que Wow.exe en demani 4: les textures HD i les distàncies de visió llargues els necessiten. Marcar-ho activa aquesta opció a Wow.exe, i desmarcar-ho la desactiva.
mods-close-the-game = Tanca abans el joc.
mods-wait = { $said }… Espera que acabi.
mods-looking = S'està examinant aquest client… Espera que acabi.
mods-conflicts = “{ $name }” està instal·lat i entra en conflicte amb aquest.
mods-conflicts-shared = “{ $name }” està instal·lat i entra en conflicte amb aquest: tots dos fan servir { $files }.
mods-repairing = S'està reparant “{ $name }”
mods-repaired = “{ $name }” està reparat.
mods-removing = S'està traient “{ $name }”
mods-removed = “{ $name }” s'ha tret.
mods-removed-files-left = “{ $name }” s'ha oblidat; els fitxers que va posar al client encara hi són.
mods-failed = “{ $name }”: { $error }
mods-could-not-set-aside = No s'han pogut apartar els fitxers: { $error }
mods-updating = S'està actualitzant “{ $name }” a { $version }
mods-updated = “{ $name }” s'ha actualitzat a { $version }.
mods-installing = S'està instal·lant “{ $name }” { $version }
mods-installed = “{ $name }” { $version } està instal·lat.
mods-could-not-download = No s'ha pogut baixar “{ $name }”: { $error }
mods-in-progress = { $said }…
mods-repair = Repara
mods-needs-repair = El llançador ha de reparar “{ $name }” abans d'iniciar el joc. { $why }
mods-dismiss = Descarta
mods-could-not-fetch = No s'ha pogut obtenir la llista de mods: { $error }
mods-none-listed = Encara no n'hi ha cap a la llista.
mods-servers-may-forbid = Els servidors poden prohibir els clients modificats, i el seu sistema antitrampes ho pot detectar.
mods-unrecognised = El teu joc té { $count ->
        [one] 1 fitxer MPQ personalitzat que aquest llançador no reconeix. Instal·lar mods pot fer que deixi
       *[other] { $count } fitxers MPQ personalitzats que aquest llançador no reconeix. Instal·lar mods pot fer que algun deixi
    } de funcionar.
mods-set-aside-question = { $count ->
        [one] Vols apartar aquest fitxer? Se li canvia el nom perquè acabi en .backup, que el joc no carrega; tornar-li el nom el restaura.
       *[other] Vols apartar aquests { $count } fitxers? A cadascun se li canvia el nom perquè acabi en .backup, que el joc no carrega; tornar-li el nom a un el restaura.
    }
mods-open-data = Obre la carpeta Data del joc
mods-set-aside = Aparta
mods-cancel = Cancel·la
mods-remove = Treu
mods-uninstall = Desinstal·la
mods-elsewhere-before = “{ $name }” no ve en { $languages }: s'hi instal·la en
mods-elsewhere-after = en lloc seu, amb el seu text en aquell idioma.
mods-state-looking = S'està examinant…
mods-state-not-installed = No instal·lat.
mods-state-manual-differs = Versió { $version } instal·lada a mà; els seus fitxers són diferents dels de la versió publicada.
mods-state-manual = Versió { $version } instal·lada a mà.
mods-state-manual-unknown = Instal·lat a mà, versió no reconeguda
mods-state-out = Versió { $version } instal·lada; ja ha sortit la { $newer }.
mods-state-installed = Versió { $version } instal·lada.
mods-state-installed-plain = Instal·lat.
mods-install-version = Instal·la la { $version }
mods-update-to = Actualitza a { $version }
mods-remove-question = Vols treure “{ $name }” d'aquest client?
mods-delete-settings = Esborra també la seva configuració
mods-manual-overrides = “{ $name }” està instal·lat a mà: { $action ->
        [update] actualitzar
       *[install] instal·lar
    } { $version } el substitueix de manera segura (amb còpia de seguretat).
mods-belongs-to-something-else = { $path } pertany a una altra cosa: { $action ->
        [update] actualitzar
       *[install] instal·lar
    } “{ $name }” el substitueix de manera segura (amb còpia de seguretat).
mods-anyway-question = Vols { $action ->
        [update] actualitzar
       *[install] instal·lar
    } “{ $name }” igualment?
mods-anyway = { $action ->
        [update] Actualitza
       *[install] Instal·la
    } igualment
mods-in-conflict = En conflicte amb { $names }.
mods-downloading-of = baixant, { $received } de { $total }
mods-downloading = baixant, { $received }
mods-looking-at-archives = examinant els seus arxius
mods-putting-files = posant els seus fitxers al seu lloc
mods-running-setup = executant la seva instal·lació
mods-step = Pas { $step } de { $steps }: { $what }
mods-problem-unchecked = No s'han pogut comprovar els seus fitxers amb les seves versions publicades.
mods-problem-manual-version = Versió { $version }, instal·lada a mà.
mods-problem-manual = Instal·lat a mà.
mods-problem-unlisted = La versió { $version } ja no és a la llista: en reparar s'instal·la la { $newest }.
mods-problem-missing = Falten: { $files }.
mods-problem-changed = No són com a la versió publicada: { $files }.
mods-problem-not-set-up = La seva instal·lació s'ha d'executar per crear { $files }.
mods-problem-config = Config.wtf posa { $name } a { $set }; necessita { $needed }.
mods-newest-release = la versió més recent
mods-list-and = { $first } i { $last }
mods-error-move-prefix = no s'ha pogut treure el prefix de Wine del client de la seva carpeta: { $error }
mods-error-no-language-data = el client no té dades d'idioma a la seva carpeta Data
mods-error-run = no s'ha pogut executar { $run }: { $error }
mods-error-read = no s'ha pogut llegir el que diu { $run }
mods-error-setup-failed-with = la seva instal·lació ha fallat: { $line }
mods-error-setup-failed = la seva instal·lació ha fallat
patches-looking = Examinant els pedaços d'aquest client… Espera que acabi.
patches-looking-at = Examinant els pedaços d'aquest client: { $archive }, { $index } de { $total }…
patches-looking-banner = Examinant els pedaços d'aquest client…
patches-could-not-look = No s'han pogut examinar els pedaços de { $path }: { $error }
patches-list-and = { $first } i { $last }
patches-more = { $count } més
patches-twins = { $names } només es diferencien per les majúscules i minúscules. Windows només en permetria un, i el joc pot carregar qualsevol dels dos: canvia el nom d'un, o treu-lo.
patches-unmet-owner = Els fitxers de “{ $name }” ({ $kinds })
patches-unmet-custom = Els fitxers ({ $kinds }) del teu { $archive } personalitzat
patches-backed-up = s'ha desat com a còpia de seguretat amb el nom { $instead }
patches-switched-off = està desactivat amb el nom { $instead }
patches-never-looked-at = el joc no té mai en compte un nom així
patches-unmet = { $who } necessiten { $needed }, que no es carrega: { $state }.
patches-unreadable = No s'ha pogut llegir { $path }, així que no se sap què canvia.
patches-mod-problem = { $problem ->
        [missing] A “{ $name }” { $count ->
            [one] li falta { $files }
           *[other] li falten { $files }
        }
       *[changed] { $files } de “{ $name }” { $count ->
            [one] no és com es va publicar
           *[other] no són com es van publicar
        }
    }: el botó Repara, a Mods, { $count ->
        [one] el
       *[other] els
    } torna a posar.
patches-kind-table = { $count ->
        [one] taula
       *[other] taules
    }
patches-kind-model = { $count ->
        [one] model
       *[other] models
    }
patches-kind-texture = { $count ->
        [one] textura
       *[other] textures
    }
patches-kind-sound = { $count ->
        [one] so
       *[other] sons
    }
patches-kind-interface = { $count ->
        [one] fitxer d'interfície
       *[other] fitxers d'interfície
    }
patches-kind-world = { $count ->
        [one] fitxer del món
       *[other] fitxers del món
    }
patches-kind-other = { $count ->
        [one] fitxer
       *[other] fitxers
    }
patches-count-table = { $count ->
        [one] 1 taula
       *[other] { $count } taules
    }
patches-count-model = { $count ->
        [one] 1 model
       *[other] { $count } models
    }
patches-count-texture = { $count ->
        [one] 1 textura
       *[other] { $count } textures
    }
patches-count-sound = { $count ->
        [one] 1 so
       *[other] { $count } sons
    }
patches-count-interface = { $count ->
        [one] 1 fitxer d'interfície
       *[other] { $count } fitxers d'interfície
    }
patches-count-world = { $count ->
        [one] 1 fitxer del món
       *[other] { $count } fitxers del món
    }
patches-count-other = { $count ->
        [one] 1 fitxer
       *[other] { $count } fitxers
    }
patches-few = { $list } i { $more } més
patches-would-break = { $count ->
        [one] Aquest mod trencaria un dels teus pedaços.
       *[other] Aquest mod trencaria { $count } dels teus pedaços.
    }
patches-break = { $owned ->
        [yes] Els fitxers de “{ $owner }” ({ $kinds })
       *[no] Els fitxers ({ $kinds }) del teu { $archive } personalitzat
    } necessiten { $own ->
        [yes] el que { $wanted } té ara i que aquesta versió deixa fora.
       *[no] { $wanted }, que se sobreescriuria en instal·lar “{ $name }”.
    }
patches-overridden-tables = { $owned ->
        [yes] { $archive } de “{ $owner }”
       *[no] { $archive }
    } sobreescriuria les taules que porta “{ $name }”: { $tables }.
patches-overridden-others = { $owned ->
        [yes] { $archive } de “{ $owner }”
       *[no] { $archive }
    } sobreescriuria { $others } que porta “{ $name }”.
patches-overrides-tables = { $owned ->
        [yes] { $archive } de “{ $owner }”
       *[no] { $archive }
    } sobreescriu les taules que porta: { $tables }.
patches-overrides-others = { $owned ->
        [yes] { $archive } de “{ $owner }”
       *[no] { $archive }
    } sobreescriu { $others } que porta.
patches-replaces-tables = Instal·lar “{ $name }” sobreescriuria les taules que substitueix { $owned ->
        [yes] “{ $owner }”
       *[no] el teu { $archive } personalitzat
    }: { $tables }.
patches-replaces-others = Instal·lar “{ $name }” sobreescriuria { $others } que substitueix { $owned ->
        [yes] “{ $owner }”
       *[no] el teu { $archive } personalitzat
    }.

## Downloads: the client download, the transfer, the torrent form

# The download's counts, lines, banners and buttons
download-n-files = { $count ->
        [one] 1 fitxer
       *[other] { $count } fitxers
    }
download-n-minutes = { $count ->
        [one] 1 minut
       *[other] { $count } minuts
    }
download-n-hours = { $count ->
        [one] 1 hora
       *[other] { $count } hores
    }
download-the-torrent = el torrent
download-close-the-game = Tanca abans el joc: la reparació en substitueix alguns fitxers.
download-close-the-game-first = Tanca abans el joc.
download-finding-torrent = S'està cercant el seu torrent…
download-checking = S'està comprovant: { $percent }
download-repairing = S'està reparant: { $percent }
download-left-alone = { $spared ->
        [one] ; 1 que un mod va substituir es deixa com està
       *[other] ; { $spared } que els mods van substituir es deixen com estan
    }
download-intact = Tots els fitxers estan intactes{ $spared }.
download-damaged = { $files ->
        [one] Falta o ha canviat 1 fitxer{ $spared }.
       *[other] Falten o han canviat { $files } fitxers{ $spared }.
    }
download-repaired = Reparat: tots els fitxers estan intactes{ $spared }.
download-patches-fine = Els seus pedaços no tenen cap problema.
download-patches-look = { $things ->
        [one] 1 cosa per revisar: mira la comprovació.
       *[other] { $things } coses per revisar: mira la comprovació.
    }
download-getting-exe = S'està baixant el Wow.exe de { $name } per comprovar-ne la versió
download-progress = { $verb } { $name }: { $percent }
download-putting-in-place = S'estan posant al seu lloc els fitxers de { $name }: { $percent }
download-verb = S'està baixant
download-verb-repair = S'està reparant
download-unsupported-client = No és un client compatible amb el llançador: { $error }
download-stopped = la baixada s'ha aturat
download-mods-check-failed = No s'han pogut comprovar els fitxers dels mods: { $error }
download-check-failed = No s'han pogut comprovar els fitxers del client: { $error }
download-delete-language-failed = No s'ha pogut esborrar { $language }: { $error }
download-ready-failed = No s'han pogut preparar els fitxers per baixar: { $error }
download-move-failed = No s'han pogut posar els fitxers al seu lloc: { $error }
download-ready-to-play = { $name } baixat: ja s'hi pot jugar.
download-language-downloaded = Baixat { $language } per a { $name }.
download-repaired-notice = { $files ->
        [one] { $name } reparat: s'ha baixat 1 fitxer.
       *[other] { $name } reparat: s'han baixat { $files } fitxers.
    }
download-tidy-failed = No s'ha pogut endreçar el que ha deixat una baixada: { $error }
download-show = Mostra
download-hide = Amaga
download-stop = Atura
download-cancel = Cancel·la
download-close = Tanca
download-not-now = Ara no
download-repair = Repara
download-keep-it = Conserva-ho
download-delete = Esborra
download-discard = Descarta
download-resume = Reprèn la baixada
download-download = Baixa
download-confirm-discard = Vols esborrar el que s'ha baixat de { $name }? Després no es podrà reprendre.
download-not-fully = { $name } encara no s'ha baixat del tot.

# The dialog
download-stopping = S'està aturant…
download-finding = S'està cercant el torrent…
download-connecting = S'està connectant…
download-getting-exe-check = S'està baixant el Wow.exe per comprovar que és un client 3.3.5a.
download-reading-exe = S'està llegint el Wow.exe…
download-language-choice = { $language } ({ $size })
download-label-languages = Idiomes
download-button = Baixa { $size }
download-supported = Aquest torrent conté un client compatible amb el llançador.
download-label-version = Versió
download-label-size = Mida
download-label-files = Fitxers
download-label-folder = Carpeta
download-comparing = S'estan comparant els fitxers del client amb el seu torrent…
download-checking-mods = S'estan comprovant els fitxers dels mods instal·lats…
download-all-intact = Tots els fitxers són com al seu torrent: no hi ha res a reparar.
download-readying = S'estan preparant els fitxers per baixar…
download-downloaded-wait = Baixat. Els fitxers es posaran al seu lloc quan es tanqui el joc.
download-putting = S'estan posant els fitxers al seu lloc…
download-title-new = Un client des d'un torrent
download-title-files = Els fitxers de { $name }
download-title-language = { $language } per a { $name }
download-title-languages = Els idiomes de { $name }
download-summary-looking = S'està examinant { $name }…
download-summary-identifying = S'està baixant el Wow.exe de { $name }…
download-summary-ready = { $name } està a punt per baixar.
download-summary-checking = S'estan comprovant els fitxers de { $name }: { $percent }
download-summary-checking-mods = S'estan comprovant els mods de { $name }: { $percent }
download-summary-checked = S'ha comprovat { $name }.
download-summary-intact = Tots els fitxers de { $name } estan intactes.
download-summary-damaged = Falten o han canviat fitxers de { $name }.
download-summary-languages = Els idiomes de { $name }.
download-summary-starting = { $verb } { $name }…
download-summary-downloading = { $verb } { $name }: { $percent }, { $speed }/s
download-summary-failed = { $name }: { $error }

# Finding the torrent and starting
download-torrent-failed = No s'ha pogut obtenir el torrent: { $error }
download-folder-taken = { $folder } ja existeix: tria una altra carpeta on baixar.
download-not-torrent = Això és { $error }
download-no-client = Aquest torrent no conté cap client de WoW: no hi ha cap Wow.exe al costat d'una carpeta Data.
download-client-folder = Aquest torrent té el client en una carpeta anomenada { $client }: posa aquest nom a { $root } per comprovar-lo amb aquest torrent.
download-torrent-changed = El torrent de { $name } ha canviat i ara té el client en un altre lloc: afegeix-lo com a client nou.
download-torrent-of-failed = No s'ha pogut obtenir el torrent de { $name }: { $error }
download-torrent-other = El torrent trobat per a { $name } és un altre: { $info_hash }
download-engine-failed = No s'ha pogut iniciar BitTorrent: { $error }
download-begin-failed = No s'ha pogut començar a baixar: { $error }

# How a download goes
download-checking-existing = S'està comprovant el que ja hi ha…
download-of-total = { $done } de { $total }
download-label-peers = Parells
download-peers = { $connected } connectats, { $connecting } connectant
download-label-pieces = Peces
download-pieces = { $had } de { $pieces }
download-label-speed = Velocitat
download-speed = { $down }/s de baixada, { $up }/s de pujada
download-label-time-left = Temps restant
download-unknown = Desconegut
download-less-than-minute = Menys d'un minut
download-about = Uns { $time }
download-hours-minutes = { $hours } i { $minutes }

# What a check says
download-checked-unreadable = No s'han pogut examinar els pedaços d'aquest client, així que encara no hi ha res a dir.
download-checked-fine = Els pedaços d'aquest client no tenen cap problema, i tots els mods són com es van publicar.
download-checked-things = { $things ->
        [one] Aquest client té 1 cosa per revisar:
       *[other] Aquest client té { $things } coses per revisar:
    }
download-deeper = Vols una comprovació més a fons? Defineix el torrent d'on ve aquest client, i la comprovació també hi compararà cada fitxer i repararà el que no estigui bé.
download-patches-and-mods-fine = Els seus pedaços no tenen cap problema, i tots els mods són com es van publicar.
download-and-more = i { $count } més
download-and-more-files = { $files ->
        [one] i 1 fitxer més
       *[other] i { $files } fitxers més
    }
download-and-more-ellipsis = … i { $count } més
download-missing-path = { $path } (falta)
download-damaged-summary = { $files ->
        [one] Falta o ha canviat 1 fitxer: la reparació baixa { $size }.
       *[other] Falten o han canviat { $files } fitxers: la reparació baixa { $size }.
    }
download-settings-stay = La teva configuració, els teus addons i el teu realmlist es queden com estan.
download-spared = { $count ->
        [one] Es deixa com està 1 fitxer que un mod va substituir.
       *[other] Es deixen com estan { $count } fitxers que els mods van substituir.
    }
download-unexpected = No vénen del torrent i es deixen com estan: { $list }.

# The languages of a client
download-played-tip = El joc s'executa en aquest idioma: canvia abans a un altre idioma.
download-game-plays = El joc s'executa en aquest idioma.
download-set-torrent = Defineix el torrent del client per baixar altres idiomes.
download-no-other-language = El seu torrent no té cap altre idioma.
download-again-yes = El seu torrent el té, per tornar-lo a baixar.
download-again-no = Sense el torrent del client, no es podrà tornar a baixar.
download-delete-language = Vols esborrar { $language } de { $name }? S'esborra la seva carpeta a Data, amb el seu realmlist. { $again }
download-in-client = En aquest client
download-to-download = Per baixar

# The transfer of addons and saved settings
transfer-importing-settings = S'està important la configuració desada
transfer-export-title = Exporta els addons i la seva configuració desada
transfer-import-title = Importa addons i configuració desada
transfer-zip-archive = Arxiu zip
transfer-export-failed = No s'ha pogut exportar a { $path }: { $error }
transfer-import-failed = No s'ha pogut importar: { $error }
transfer-restore-failed = No s'ha pogut restaurar la configuració desada, així que tampoc no s'ha instal·lat res: { $error }
transfer-to-install = Per instal·lar
transfer-nothing-to-install = No hi ha res per instal·lar.
transfer-already-here = Ja són aquí; es deixen com estan
transfer-unavailable = Ja no estan disponibles, així que no s'instal·len
transfer-manual = Instal·lats a mà a l'altre ordinador: instal·la'ls tu mateix
transfer-replaced = Configuració desada que ja és aquí i se substitueix
transfer-no-settings = No conté cap configuració desada.
transfer-restores = { $count ->
        [one] Restaura 1 fitxer de configuració desada.
       *[other] Restaura { $count } fitxers de configuració desada.
    }
transfer-replaces = { $count ->
        [one] 1 d'ells substitueix un fitxer que ja és aquí, i la configuració que conté.
       *[other] { $count } d'ells substitueixen fitxers que ja són aquí, i la configuració que contenen.
    }
transfer-import-question = Vols importar { $file }?
transfer-cancel = Cancel·la
transfer-import = Importa

# The torrent engine's own errors
torrent-stuck = el motor de BitTorrent ha deixat de respondre
torrent-not-listed = el torrent no s'ha llistat
torrent-nobody = no s'ha trobat ningú que el comparteixi
torrent-only-listed = el torrent només s'ha llistat
torrent-too-big = { $url } és massa gran per ser un fitxer .torrent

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

# Spanish text of the launcher.
# Each message carries the same arguments as in English (en/tarnwick.ftl).

language-name = Español

## Settings: the Settings page

settings-github = GitHub
settings-github-about = Muchos addons se descargan de GitHub, que limita las descargas hechas sin cuenta. Con la sesión iniciada, los límites son mucho más altos.
settings-use-cli = Usar mi sesión de la CLI de GitHub (gh auth token)
settings-token-hint = O define { $first } o { $second } antes de iniciar el lanzador. El lanzador nunca guarda ningún token.
settings-downloads-status = Descargas actuales:
settings-discord = Discord
settings-on-discord = A partir de la próxima partida, la aplicación de escritorio de Discord muestra que juegas a World of Warcraft 3.3.5a mientras se ejecuta un juego iniciado desde aquí, incluso con el lanzador cerrado.
settings-show-on-discord = Mostrar en Discord cuando esté jugando
settings-game = Juego
settings-minimize = Minimizar el lanzador cuando empiece el juego
settings-language = Idioma
settings-language-system = Idioma del sistema
settings-missing-addon = ¿Falta algún addon? Pídelo en
settings-or-on = o en

## Window: the sidebar, the header, the toasts, the game, the setup form, the recovery screen,
## the self-update, GitHub

sidebar-addons = Addons
sidebar-mods = Mods
sidebar-clients = Clientes
sidebar-settings = Ajustes
sidebar-new-version = Nueva versión { $version } ↗
sidebar-newer = Se ha publicado un lanzador más reciente. Esto abre su página, donde están las descargas.
update-download = Actualizar
update-downloading = Descargando… { $percent }%
update-restart = Reiniciar para actualizar
update-busy = Termina o detén antes lo que está en curso: { $list }
update-game-running = Cierra antes el juego: Windows retiene el archivo del lanzador mientras el juego se ejecuta.
update-download-failed = No se pudo descargar la actualización: { $error }
update-not-applied = No se pudo aplicar la actualización: { $error }
update-wrong-size = llegaron { $received } bytes de { $size }
update-wrong-checksum = su suma de comprobación no es la publicada
header-no-client = Ningún cliente seleccionado
header-opening = Abriendo…
header-not-usable = No es un cliente utilizable
header-select-client = Selecciona un cliente
header-realm = Reino
header-play = Jugar
header-setting-up = Preparando…
header-game-running = Juego en marcha
errors-dismiss = Descartar
window-refresh = Recargar
window-refreshing = Recargando…
window-refresh-hint = Atajo: F5
window-open-addons = Abrir la carpeta AddOns
window-export = Exportar…
window-export-hint = Guarda la lista de addons y su configuración guardada en un archivo zip, para importarla en otro ordenador. Los archivos que contiene llevan el nombre de tu cuenta y de tus personajes.
window-import = Importar…
window-import-hint = Instala los addons que lista una exportación y restaura su configuración guardada, después de mostrar lo que hará.
window-reading-addons = Leyendo los addons…
window-select-for-mods = Selecciona un cliente para ver sus mods.
window-one-download = Espera a que termine la descarga o comprobación en curso, o detenla, antes de empezar otra.
window-installed = Instalado desde { $from }: { $folders }.
window-recognized = { $count ->
        [one] Se ha reconocido 1 addon: ahora figura como instalado.
       *[other] Se han reconocido { $count } addons: ahora figuran como instalados.
    }
window-exported = Exportado a { $path }: { $addons ->
        [one] 1 addon
       *[other] { $addons } addons
    } y { $files ->
        [one] 1 archivo de configuración guardada
       *[other] { $files } archivos de configuración guardada
    }.
window-restored = { $files ->
        [one] Se ha restaurado 1 archivo de configuración guardada.
       *[other] Se han restaurado { $files } archivos de configuración guardada.
    }
window-restored-installing = { $files ->
        [one] Se ha restaurado 1 archivo de configuración guardada
       *[other] Se han restaurado { $files } archivos de configuración guardada
    } y { $addons ->
        [one] se está instalando 1 addon
       *[other] se están instalando { $addons } addons
    }: cada tarjeta muestra su progreso.
window-not-opened = No se pudo abrir { $path }: { $error }
window-not-saved = No se pudo guardar la configuración: { $error }
window-client-not-read = No se pudo leer el cliente: { $error }
window-catalog-not-fetched = No se pudo obtener la lista de addons: { $error }
window-catalog-not-refreshed = No se pudo actualizar la lista de addons; se muestra la última obtenida: { $error }
window-quit-title = ¿Salir ahora?
window-quit-finished = Ya ha terminado todo.
window-quit-explanation = Salir ahora lo deja a medias. Un addon interrumpido puede necesitar instalarse de nuevo; un mod, repararse antes de que empiece el juego, y una descarga, reanudarse.
window-keep-open = Mantener abierto el lanzador
window-quit = Salir
window-quit-anyway = Salir de todos modos
game-keeps-settings = Cierra antes el juego: reescribe la configuración guardada cuando cierras sesión.
game-keeps-config = Cierra antes el juego: reescribe Config.wtf al salir.
game-keeps-exe = Cierra antes el juego: Wow.exe no puede cambiar mientras se ejecuta.
game-started-elsewhere = El juego no se inició desde aquí, así que no se preparó nada para él: ni Discord ni ningún programa que se ejecute con él.
game-prefix-not-moved = no se pudo sacar el prefijo de Wine del cliente de su carpeta: { $error }
game-not-started = No se pudo iniciar World of Warcraft: { $error }
game-command-not-found = No se pudo iniciar el juego: no se encontró { $program }.
game-command-not-run = No se pudo ejecutar { $program }: { $error }
game-exited = World of Warcraft terminó con el estado { $code }.
setup-title = Añadir un cliente de WoW 3.3.5a
setup-mode-folder = Una carpeta de este ordenador
setup-mode-torrent = Descargar con un torrent
setup-folder-about = Elige la carpeta que contiene Wow.exe. Por ahora solo se admiten clientes 3.3.5a (build 12340).
setup-browse = Examinar…
setup-choose-file = Elegir archivo…
setup-torrent-about = Indica un enlace magnet, la dirección de un archivo .torrent o el propio archivo. El lanzador comprueba que contiene un cliente 3.3.5a antes de descargarlo.
setup-torrent-placeholder = magnet:?xt=… o https://…/client.torrent
setup-hd-community = La comunidad que hace el cliente HD comparte su torrent en
setup-hd-discord = Discord ↗
setup-download-into = Descargar en
setup-into-about = Una carpeta vacía recibe el propio cliente; una que ya contiene algo recibe una carpeta para él, con el nombre del torrent.
setup-choose-into = Elige una carpeta donde descargarlo.
setup-cancel = Cancelar
setup-add-client = Añadir cliente
setup-continue = Continuar
setup-choosing = Eligiendo…
setup-checking = Comprobando…
setup-pick-client = Selecciona tu carpeta de WoW 3.3.5a (la que tiene Wow.exe)
setup-pick-torrent = Selecciona el archivo .torrent del cliente
setup-torrent-filter = Torrent
setup-pick-into = Selecciona dónde descargar el cliente
recovery-title = No se puede leer el archivo de configuración
recovery-about = Contiene las carpetas de cliente que añadiste al lanzador. No se ha cambiado nada: el lanzador se detuvo antes de usarlo o guardarlo.
recovery-show-folder = Mostrarlo en el gestor de archivos
recovery-edit = Editar el archivo de configuración a mano
recovery-read-again = Volver a leerlo
recovery-retried = Se acaba de volver a leer: sigue sin poder leerse.
recovery-forgets-nothing = No se distingue ninguna carpeta de cliente en él, así que sobrescribirlo no pierde nada reconocible. Si habías añadido clientes, tendrías que volver a añadirlos.
recovery-forgets-one = Sobrescribirlo olvida la carpeta de cliente que contiene, que tendrías que volver a añadir:
recovery-forgets-many = Sobrescribirlo olvida las { $count } carpetas de cliente que contiene, y cuál estaba seleccionada. Tendrías que volver a añadirlas:
recovery-unaffected = Tus clientes, sus addons y su configuración guardada no se ven afectados en ningún caso.
recovery-quit = Salir para arreglarlo a mano
recovery-overwrite = Sobrescribir con una configuración nueva
github-limited = GitHub está limitando las descargas sin cuenta. Vuelve a intentarlo más tarde o inicia sesión en GitHub en Ajustes.
github-limited-signed-in = GitHub está limitando las descargas en este momento. Vuelve a intentarlo más tarde.
github-anonymous = anónimas
github-asking = consultando la CLI de GitHub…
github-signed-in-environment = con sesión iniciada con el token de { $variable }
github-signed-in-cli = con sesión iniciada con tu cuenta de la CLI de GitHub
github-cli-missing = anónimas, porque la CLI de GitHub no está instalada
github-cli-failed = anónimas, porque la CLI de GitHub no dio ninguna sesión: { $why }
github-no-token = no mostró ningún token
github-no-address = { $url } no es una dirección: { $error }
github-too-many-redirects = { $url } redirigió más de { $count } veces
github-bad-redirect = { $from } redirigió a { $location }: { $error }
github-unencrypted-redirect = { $from } redirigió a una dirección sin cifrar, { $next }
gitlab-limited = GitLab está limitando las descargas en este momento. Vuelve a intentarlo en un minuto.

## Addons: the list, the cards, the confirmations, the external install, the recognition

## Clients: the page, the mods, the patches

## Downloads: the client download, the transfer, the torrent form

## Errors: what went wrong, written in lower case because it follows a colon.
## What the operating system, an archive reader or a parser says comes unchanged.

error-io = { $path }: { $error }
error-not-a-client = no se encontró Wow.exe en { $path }
error-unknown-version = no se pudo leer la versión del juego de { $path }
error-no-headers = { $path } no tiene cabeceras de programa de Windows
error-unsupported-version = la versión { $version } no es compatible; solo lo es la 3.3.5a
error-unknown-archive = el archivo no es un comprimido zip, 7z ni rar
error-zip = zip: { $error }
error-seven-zip = 7z: { $error }
error-rar = rar: { $error }
error-unsafe-entry = un archivo del comprimido quedaría fuera de su carpeta: { $entry }
error-no-addon = no contiene ningún addon: ninguna carpeta tiene un archivo .toc
error-changed = ha cambiado: ya no contiene { $folders }
error-in-addons = { $path } ya está en Interface/AddOns
error-checksum = { $file } no es el archivo que trae su versión
error-not-in-release = falta { $file } en la descarga
error-undownloaded = { $url } no se descargó
error-torrent = no es un torrent utilizable: { $reason }
error-mpq = { $archive }: { $reason }
error-foreign = { $count ->
        [one] { $files } en la carpeta del cliente pertenece a otra cosa
       *[other] { $files } en la carpeta del cliente pertenecen a otra cosa
    }
error-no-language = el cliente no tiene datos de idioma en su carpeta Data
error-invalid-name = nombre de carpeta de addon no válido: { $name }
error-no-locale = el cliente no tiene carpeta Data/{ $locale }
error-played-locale = el juego se ejecuta en { $locale }: cámbialo antes a otro idioma
error-outside-wtf = no se borrará { $path }: no está dentro de la carpeta WTF del cliente
error-catalog = lista de addons no válida: { $error }
error-catalog-version = la lista de addons usa la versión de formato { $version }, que esta versión del lanzador no admite
error-mods = lista de mods no válida: { $error }
error-mods-version = la lista de mods usa la versión de formato { $version }, que esta versión del lanzador no admite
error-config-read = archivo de configuración no válido: { $error }
error-config-write = no se pudo escribir la configuración: { $error }
error-not-an-export = { $path } no es una exportación del lanzador: { $reason }
error-export-version = la exportación usa la versión de formato { $version }, que esta versión del lanzador no admite
error-launch = ajuste no válido ({ $setting }): { $problem }

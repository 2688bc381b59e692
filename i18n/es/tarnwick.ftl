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
game-command-not-found = no se encontró { $program }
game-command-not-run = no se pudo ejecutar { $program }: { $error }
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
setup-no-picker = No hay ningún selector de archivos disponible: instala xdg-desktop-portal, zenity o kdialog.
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
github-cli-no-answer = no respondió en 30 segundos
github-no-address = { $url } no es una dirección: { $error }
github-too-many-redirects = { $url } redirigió más de { $count } veces
github-bad-redirect = { $from } redirigió a { $location }: { $error }
github-unencrypted-redirect = { $from } redirigió a una dirección sin cifrar, { $next }
gitlab-limited = GitLab está limitando las descargas en este momento. Vuelve a intentarlo en un minuto.

## Addons: the list, the cards, the confirmations, the external install, the recognition

addons-stopped = Se detuvo la descarga de { $name }.
addons-installing = Instalando { $name }
addons-installing-from = Instalando desde { $name }
addons-not-installed-waiting = { $name } no se instaló: reemplazaría carpetas que ya existen, y { $pending } está esperando una respuesta sobre eso. Instálalo después.
addons-not-installed-busy = { $name } no se instaló: reemplazaría carpetas de { $other }, que se está instalando. Espera a que termine.
addons-an-addon = un addon
addons-install-failed = No se pudo instalar { $name }: { $error }
addons-cant-install-now = { $name } no se puede instalar en este momento.
addons-install-from-failed = No se pudo instalar desde { $path }: { $error }
addons-folders-busy = { $name } no puede empezar ahora: otra instalación o acción está cambiando { $folders }. Vuelve a intentarlo cuando termine.
addons-status-all = Todos los addons ({ $count })
addons-status-installed = Instalados ({ $count })
addons-status-updatable = Con actualización ({ $count })
addons-status-not-installed = No instalados ({ $count })
addons-status-attention = Requieren atención ({ $count })
addons-status-leftover = Datos sobrantes ({ $count })
addons-origin-any = Todas las fuentes
addons-origin-manual = Instalados a mano
addons-order-name = Por nombre
addons-order-updated = Más recientes
addons-search-placeholder = Buscar addons…
addons-external-prompt = ¿Tienes un addon de fuera?
addons-external-install = Instalar…
addons-reading = Leyendo Interface/AddOns…
addons-select-client = Selecciona un cliente para ver sus addons.
addons-attention-pending = Lo que requiere atención se muestra cuando se hayan revisado los parches de este cliente: algunos addons vienen dentro de ellos.
addons-no-match = Ningún addon coincide.
addons-fetching = Obteniendo la lista de addons…
addons-none-listed = Todavía no hay addons en la lista: comprueba la conexión y vuelve a intentarlo.
addons-try-again = Reintentar
addons-none-installed = Todavía no hay addons instalados.
addons-all-up-to-date = Todos los addons instalados están al día.
addons-all-installed = Todos los addons disponibles están instalados.
addons-all-load = Todos los addons instalados se cargan bien.
addons-no-leftover = No hay datos sobrantes.
addons-leftover-pending = Los datos sobrantes se muestran cuando se hayan revisado los parches de este cliente: algunos addons vienen dentro de ellos.
addons-leftover-no-match = Ningún dato sobrante coincide.
addons-leftover-title = Datos sobrantes
addons-leftover-about = Configuración guardada de addons que ya no están instalados.
addons-delete-all = Borrar todo
addons-leftover-all = todos los addons que ya no están instalados
addons-delete = Borrar
addons-files = { $count ->
        [one] 1 archivo
       *[other] { $count } archivos
    }
addons-clear-filters = Quitar filtros
addons-unavailable = Las descargas no están disponibles: { $error }
addons-pick-folder = Instalar un addon desde una carpeta
addons-pick-archive = Instalar un addon desde un archivo comprimido
addons-archive-filter = Archivo comprimido (zip, 7z, rar)
addons-archive-too-big = el archivo comprimido ocupa { $size }, más de lo que descarga el lanzador
addons-archive-too-big-stream = el archivo comprimido ocupa más de { $size }, y el lanzador no lo descarga
card-installed = Instalado
card-modified = Modificado
card-update-available = Actualización disponible
card-no-longer-available = Ya no está disponible
card-installed-manually = Instalado a mano
card-no-toc = Sin { $name }.toc: no se carga
card-made-for = Hecho para { $version }
card-load-on-demand = Carga bajo demanda
card-auto = Automático ({ $source })
card-source-hint = De dónde se instala: lo más reciente o la fuente elegida. Si falla, no se prueba nada más.
card-progress-of = { $source }: { $received } / { $total }
card-progress = { $source }: { $received }
card-cancel = Cancelar
card-installing = Instalando…
card-cancelling = Cancelando…
card-update-to = Actualizar a { $version }
card-reinstall = Reinstalar
card-install = Instalar
card-changes = Cambios ↗
card-repair = Reparar
card-clean-data = Limpiar datos
card-uninstall = Desinstalar
card-version-update = Instalada la { $installed } · Nueva versión { $offered } disponible{ $folder }
card-version-ahead = Instalada la { $installed } · Tu versión es más reciente que la { $offered } disponible para descargar{ $folder }
card-version = Versión { $version }
card-by = de { $author }
card-updated = Actualizado el { $date }
card-link = { $label } ↗
card-required-by = Requerido por: { $list }
card-optionally-used-by = Usado opcionalmente por: { $list }
card-missing = Dependencias que faltan:
card-install-dependency = Instalar { $name }
card-not-available = No está disponible aquí: instálalo tú mismo.
card-folders = Carpetas: { $list }
card-changed-more = { $files } y { $count } más
card-changed = Ha cambiado desde que se instaló: { $files }.
card-changed-reinstall = Ha cambiado desde que se instaló: { $files }. Reinstalar restaura la versión instalada.
card-update-hint = Instalada la { $installed }; está disponible la { $offered }{ $has_source ->
        [0] {""}
       *[other] {" "}de { $source }
    }{ $has_updated ->
        [0] {""}
       *[other] , actualizada el { $updated }
    }.
card-update-hint-folder = { $folder }: instalada la { $installed }; está disponible la { $offered }{ $has_source ->
        [0] {""}
       *[other] {" "}de { $source }
    }{ $has_updated ->
        [0] {""}
       *[other] , actualizada el { $updated }
    }.
card-source-from = De { $source }{ $has_updated ->
        [0] {""}
       *[other] , actualizado el { $updated }
    }.
card-made-for-one = Su .toc declara la interfaz { $interface }
card-made-for-many = Sus archivos .toc declaran las interfaces { $interfaces }
card-made-for-hint = { $declared }; la de 3.3.5a es { $current }. El juego lo marca como desactualizado y solo lo carga si se marca “Load out of date AddOns” en la pantalla de selección de personaje. Aun así, puede que no funcione, o solo en parte.
confirm-folders = { $count ->
        [one] 1 carpeta
       *[other] { $count } carpetas
    }
confirm-files = { $count ->
        [one] 1 archivo
       *[other] { $count } archivos
    }
confirm-characters = { $count ->
        [one] 1 personaje
       *[other] { $count } personajes
    }
confirm-describe-uninstall = Desinstalando { $title }: { $folders }
confirm-describe-uninstall-data = Desinstalando { $title }: { $folders } y { $files } de configuración guardada
confirm-describe-repair = Reparando { $folder }
confirm-describe-clean = Borrando la configuración guardada de { $title }: { $files }
confirm-failed-uninstall = No se pudo desinstalar { $title }
confirm-failed-repair = No se pudo reparar { $folder }
confirm-failed-clean = No se pudieron borrar los datos guardados de { $title }
confirm-uninstall-title = ¿Desinstalar { $title }?
confirm-uninstall-all = Se borrarán estas carpetas y archivos de configuración.
confirm-uninstall-folders = Se borrarán estas carpetas de Interface/AddOns.
confirm-action-uninstall = Desinstalar
confirm-repair-title = ¿Reparar { $folder }?
confirm-repair-explanation = El cliente solo carga Interface/AddOns/<Nombre>/<Nombre>.toc. Cada carpeta de addon que haya dentro de esta sube a Interface/AddOns, con el nombre de su archivo .toc, y reemplaza las carpetas con el mismo nombre. Todo lo demás que contiene se borra.
confirm-action-repair = Reparar
confirm-clean-title = ¿Borrar los datos guardados de { $title }?
confirm-clean-explanation = Se borrarán estos archivos de SavedVariables, lo que restablece la configuración que contienen.
confirm-action-delete = Borrar
confirm-also-delete = Borrar también su configuración guardada ({ $count ->
        [one] 1 archivo
       *[other] { $count } archivos
    })
confirm-deleting-resets = Borrarlos restablece la configuración que contienen.
confirm-stays-in-wtf = Se quedan en WTF para una reinstalación y aparecen en Datos sobrantes.
confirm-requires = { $names } { $count ->
        [one] requiere
       *[other] requieren
    } { $title } y no { $count ->
        [one] se cargará
       *[other] se cargarán
    } sin él.
confirm-optionally-uses = { $names } { $count ->
        [one] usa
       *[other] usan
    } { $title } de forma opcional; el resto sigue funcionando sin él.
confirm-conflict-describe = Instalando { $name }: primero se desinstala { $addons }
confirm-conflict-question = ¿Quieres desinstalar primero { $addons } y después instalar “{ $name }”?
confirm-conflict-requires = { $names } { $count ->
        [one] requiere
       *[other] requieren
    } “{ $name }”, así que este reemplazo { $count ->
        [one] lo estropearía
       *[other] los estropearía
    }. Desinstala primero { $names }.
confirm-conflict-title = ¿Instalar { $name }?
confirm-conflict-explanation = Algunas carpetas de “{ $name }” ya existen en Interface/AddOns y pertenecen { $count ->
        [one] al addon
       *[other] a los addons
    } { $addons }.
confirm-conflict-action = Reemplazar { $names }
confirm-cancel = Cancelar
confirm-names-and = { $rest } y { $last }
confirm-no-saved = No se encontró ninguna configuración guardada.
confirm-saved = Configuración guardada en { $total }.
confirm-saved-account = Configuración guardada en { $total }, compartida por toda la cuenta.
confirm-saved-characters = Configuración guardada en { $total }, para { $characters }.
confirm-saved-both = Configuración guardada en { $total }: { $account } compartidos por toda la cuenta y { $character_files } para { $characters }.
external-choose-file = Elegir un archivo…
external-choose-folder = Elegir una carpeta…
external-reading = Leyendo…
external-installing = Instalando…
external-title = Instalar un addon
external-about = Desde un archivo comprimido (zip, 7z o rar) o una carpeta que lo contenga. Aparece como instalado a mano: para actualizarlo, instala una versión más reciente de la misma forma.
external-cancel = Cancelar
external-install = Instalar
external-from = de { $name }
external-already-installed = ya instalado desde { $source }
external-choose-folders = Elige las carpetas que instalar en Interface/AddOns:
external-replaces-listed = Reemplaza { $name }, instalado desde { $source }: ya no se actualizará desde allí.
external-replaces = Reemplaza la carpeta { $name } que ya existe.
external-made-for = { $name } se hizo para { $version }: puede que no funcione en 3.3.5a.
external-requires = { $name } requiere { $dependency }, que no se instalará.
recognize-failed = No se pudieron reconocer los addons: { $error }
recognize-proposal-one = { $name } se instaló sin el lanzador y también está disponible aquí. ¿Reconocerlo, para que aparezca como instalado y se pueda actualizar desde aquí?
recognize-proposal-many = { $count } addons instalados sin el lanzador también están disponibles aquí. ¿Reconocerlos, para que aparezcan como instalados y se puedan actualizar desde aquí?
recognize-details = Detalles
recognize-not-now = Ahora no
recognize-folders = Carpetas: { $list }
recognize-title = Addons por reconocer
recognize-about = Estas carpetas de Interface/AddOns son exactamente lo que instala uno de los addons disponibles aquí. Reconocerlas las registra como instaladas desde él, para que se puedan actualizar, reinstalar y desinstalar como cualquier otro. Sus archivos quedan como están: cada carpeta solo recibe un pequeño archivo .tarnwick.toml que anota de dónde viene.
recognize-close = Cerrar
recognize-recognizing = Reconociendo…
recognize-recognize = Reconocer

## Clients: the page, the mods, the patches

clients-run-with-the-game = Ejecutar mientras el juego se ejecuta
clients-with-the-game = Se inicia con el juego y se detiene cuando este se cierra, como un programa con el que funciona el juego. %gamefolder% representa la carpeta del cliente.
clients-no-server = El juego no puede conectarse sin un servidor: el archivo necesita una línea como set realmlist logon.example.com
clients-bare-host = El juego ignora “{ $host }” en realmlist.wtf: una línea solo fija el servidor como set realmlist { $host }.
clients-no-realmlist = El juego no puede conectarse sin un realmlist.wtf en la carpeta de su idioma dentro de Data, con una línea como set realmlist logon.example.com
clients-could-not-switch = No se pudo cambiar el idioma a { $locale }: { $error }
clients-could-not-change-exe = No se pudo cambiar Wow.exe: { $error }
clients-select-torrent-file = Selecciona el archivo .torrent del cliente
clients-select-a-client = Selecciona un cliente
clients-add-a-client = Añadir un cliente
clients-remove-hint = Quita este cliente del lanzador. Su carpeta se queda como está.
clients-remove-question = ¿Quitar { $path } del lanzador? Su carpeta se queda como está.
clients-cancel = Cancelar
clients-remove = Quitar
clients-realmlist = Realmlist
clients-from-settings = { $host } (de la configuración del juego)
clients-not-set = Sin definir
clients-no-realmlist-file = Sin realmlist.wtf
clients-edit-realmlist-hint = Editar realmlist.wtf
clients-reread-realmlist-hint = Volver a leer realmlist.wtf
clients-size = Tamaño
clients-could-not-read-folder = No se pudo leer la carpeta: { $error }
clients-reading-folder = Leyendo la carpeta…
clients-folder = Carpeta
clients-version = Versión
clients-added-variables = Se añaden al entorno del juego, como palabras NOMBRE=valor separadas por espacios.
clients-environment-variables = Variables de entorno
clients-command = Orden
clients-starting-the-game = Inicio del juego
clients-torrent = Torrent
clients-change = Cambiar…
clients-set-ellipsis = Definir…
clients-set = Definir
clients-source-placeholder = magnet:?xt=… o https://…/client.torrent
clients-choose-file = Elegir archivo…
clients-source-help = Un enlace magnet, la dirección de un archivo .torrent o el propio archivo: el torrent con el que se descargó el cliente. El lanzador comprueba con él los archivos del cliente, repara los que faltan o han cambiado y descarga sus otros idiomas.
clients-languages = Idiomas
clients-none-found = No se encontró ninguno
clients-language = Idioma
clients-manage = Gestionar…
clients-check = Comprobar
clients-file-integrity = Integridad
clients-large-address-aware = Hasta 4 GB (Large Address Aware)
clients-memory = Memoria
clients-memory-hint = El juego es un programa de 32 bits, que recibe 2 GB de memoria a menos que Wow.exe pida 4: las texturas HD y las distancias de visión largas los necesitan. Marcarlo activa esa opción en Wow.exe, y desmarcarlo la desactiva.
mods-close-the-game = Cierra antes el juego.
mods-wait = { $said }… Espera a que termine.
mods-looking = Revisando este cliente… Espera a que termine.
mods-conflicts = “{ $name }” está instalado y entra en conflicto con este.
mods-conflicts-shared = “{ $name }” está instalado y entra en conflicto con este: los dos usan { $files }.
mods-repairing = Reparando “{ $name }”
mods-repaired = “{ $name }” está reparado.
mods-removing = Quitando “{ $name }”
mods-removed = “{ $name }” se ha quitado.
mods-removed-files-left = “{ $name }” se ha olvidado; los archivos que puso en el cliente siguen ahí.
mods-failed = “{ $name }”: { $error }
mods-could-not-set-aside = No se pudieron apartar los archivos: { $error }
mods-updating = Actualizando “{ $name }” a { $version }
mods-updated = “{ $name }” se ha actualizado a { $version }.
mods-installing = Instalando “{ $name }” { $version }
mods-installed = “{ $name }” { $version } está instalado.
mods-could-not-download = No se pudo descargar “{ $name }”: { $error }
mods-in-progress = { $said }…
mods-repair = Reparar
mods-needs-repair = El lanzador tiene que reparar “{ $name }” antes de iniciar el juego. { $why }
mods-dismiss = Descartar
mods-could-not-fetch = No se pudo obtener la lista de mods: { $error }
mods-none-listed = Todavía no hay ninguno en la lista.
mods-servers-may-forbid = Los servidores pueden prohibir los clientes modificados, y su antitrampas puede detectarlo.
mods-unrecognised = Tu juego tiene { $count ->
        [one] 1 archivo MPQ personalizado que este lanzador no reconoce. Instalar mods puede hacer que deje
       *[other] { $count } archivos MPQ personalizados que este lanzador no reconoce. Instalar mods puede hacer que alguno deje
    } de funcionar.
mods-set-aside-question = { $count ->
        [one] ¿Apartar este archivo? Se le cambia el nombre para que termine en .backup, que el juego no carga; devolverle el nombre lo restaura.
       *[other] ¿Apartar estos { $count } archivos? A cada uno se le cambia el nombre para que termine en .backup, que el juego no carga; devolverle el nombre a uno lo restaura.
    }
mods-open-data = Abrir la carpeta Data del juego
mods-set-aside = Apartar
mods-cancel = Cancelar
mods-remove = Quitar
mods-uninstall = Desinstalar
mods-elsewhere-before = “{ $name }” no viene en { $languages }: se instala allí en
mods-elsewhere-after = en su lugar, con su texto en ese idioma.
mods-state-looking = Revisando…
mods-state-not-installed = No instalado.
mods-state-manual-differs = Versión { $version } instalada a mano; sus archivos difieren de los de la versión publicada.
mods-state-manual = Versión { $version } instalada a mano.
mods-state-manual-unknown = Instalado a mano, versión no reconocida
mods-state-out = Versión { $version } instalada; ya ha salido la { $newer }.
mods-state-installed = Versión { $version } instalada.
mods-state-installed-plain = Instalado.
mods-install-version = Instalar la { $version }
mods-update-to = Actualizar a { $version }
mods-remove-question = ¿Quitar “{ $name }” de este cliente?
mods-delete-settings = Borrar también su configuración
mods-manual-overrides = “{ $name }” está instalado a mano: { $action ->
        [update] actualizar
       *[install] instalar
    } { $version } lo sustituye de forma segura (con copia de seguridad).
mods-belongs-to-something-else = { $path } pertenece a otra cosa: { $action ->
        [update] actualizar
       *[install] instalar
    } “{ $name }” lo sustituye de forma segura (con copia de seguridad).
mods-anyway-question = ¿{ $action ->
        [update] Actualizar
       *[install] Instalar
    } “{ $name }” de todos modos?
mods-anyway = { $action ->
        [update] Actualizar
       *[install] Instalar
    } de todos modos
mods-in-conflict = En conflicto con { $names }.
mods-downloading-of = descargando, { $received } de { $total }
mods-downloading = descargando, { $received }
mods-looking-at-archives = revisando sus archivos comprimidos
mods-putting-files = colocando sus archivos
mods-running-setup = ejecutando su instalación
mods-step = Paso { $step } de { $steps }: { $what }
mods-problem-unchecked = No se pudieron comprobar sus archivos con sus versiones publicadas.
mods-problem-manual-version = Versión { $version }, instalada a mano.
mods-problem-manual = Instalado a mano.
mods-problem-unlisted = La versión { $version } ya no está en la lista: al reparar se instala la { $newest }.
mods-problem-missing = Faltan: { $files }.
mods-problem-changed = No están como en la versión publicada: { $files }.
mods-problem-not-set-up = Su instalación tiene que ejecutarse para crear { $files }.
mods-problem-config = Config.wtf pone { $name } a { $set }; necesita { $needed }.
mods-newest-release = la versión más reciente
mods-list-and = { $first } y { $last }
mods-error-move-prefix = no se pudo sacar el prefijo de Wine del cliente de su carpeta: { $error }
mods-error-no-language-data = el cliente no tiene datos de idioma en su carpeta Data
mods-error-run = no se pudo ejecutar { $run }: { $error }
mods-error-read = no se pudo leer lo que dice { $run }
mods-error-setup-failed-with = su instalación falló: { $line }
mods-error-setup-failed = su instalación falló
patches-looking = Revisando los parches de este cliente… Espera a que termine.
patches-looking-at = Revisando los parches de este cliente: { $archive }, { $index } de { $total }…
patches-looking-banner = Revisando los parches de este cliente…
patches-could-not-look = No se pudieron revisar los parches de { $path }: { $error }
patches-list-and = { $first } y { $last }
patches-more = { $count } más
patches-twins = { $names } solo se diferencian en mayúsculas y minúsculas. Windows solo admitiría uno de ellos, y el juego puede cargar cualquiera: cambia el nombre de uno o quítalo.
patches-unmet-owner = En “{ $name }” hay { $kinds } que
patches-unmet-custom = En tu { $archive } personalizado hay { $kinds } que
patches-backed-up = está guardado como copia de seguridad con el nombre { $instead }
patches-switched-off = está desactivado con el nombre { $instead }
patches-never-looked-at = el juego nunca lee un archivo con un nombre así
patches-unmet = { $who } necesitan { $needed }, que no se carga: { $state }.
patches-unreadable = No se pudo leer { $path }, así que no se sabe qué cambia.
patches-mod-problem = { $problem ->
        [missing] A “{ $name }” le { $count ->
            [one] falta
           *[other] faltan
        } { $files }
       *[changed] { $files } de “{ $name }” { $count ->
            [one] no está
           *[other] no están
        } como en la versión publicada
    }: Reparar, en Mods, { $count ->
        [one] lo restaura
       *[other] los restaura
    }.
patches-kind-table = { $count ->
        [one] tabla
       *[other] tablas
    }
patches-kind-model = { $count ->
        [one] modelo
       *[other] modelos
    }
patches-kind-texture = { $count ->
        [one] textura
       *[other] texturas
    }
patches-kind-sound = { $count ->
        [one] sonido
       *[other] sonidos
    }
patches-kind-interface = { $count ->
        [one] archivo de interfaz
       *[other] archivos de interfaz
    }
patches-kind-world = { $count ->
        [one] archivo del mundo
       *[other] archivos del mundo
    }
patches-kind-other = { $count ->
        [one] archivo
       *[other] archivos
    }
patches-count-table = { $count ->
        [one] 1 tabla
       *[other] { $count } tablas
    }
patches-count-model = { $count ->
        [one] 1 modelo
       *[other] { $count } modelos
    }
patches-count-texture = { $count ->
        [one] 1 textura
       *[other] { $count } texturas
    }
patches-count-sound = { $count ->
        [one] 1 sonido
       *[other] { $count } sonidos
    }
patches-count-interface = { $count ->
        [one] 1 archivo de interfaz
       *[other] { $count } archivos de interfaz
    }
patches-count-world = { $count ->
        [one] 1 archivo del mundo
       *[other] { $count } archivos del mundo
    }
patches-count-other = { $count ->
        [one] 1 archivo
       *[other] { $count } archivos
    }
patches-few = { $list } y { $more } más
patches-would-break = { $count ->
        [one] Este mod rompería uno de tus parches.
       *[other] Este mod rompería { $count } de tus parches.
    }
patches-break = { $owned ->
        [yes] Los archivos de “{ $owner }” ({ $kinds })
       *[no] Los archivos ({ $kinds }) de tu { $archive } personalizado
    } necesitan { $own ->
        [yes] lo que { $wanted } tiene ahora y esta versión deja fuera.
       *[no] { $wanted }, que instalar “{ $name }” sobrescribiría.
    }
patches-overridden-tables = { $owned ->
        [yes] { $archive } de “{ $owner }”
       *[no] { $archive }
    } sobrescribiría las tablas que trae “{ $name }”: { $tables }.
patches-overridden-others = { $owned ->
        [yes] { $archive } de “{ $owner }”
       *[no] { $archive }
    } sobrescribiría { $others } que trae “{ $name }”.
patches-overrides-tables = { $owned ->
        [yes] { $archive } de “{ $owner }”
       *[no] { $archive }
    } sobrescribe las tablas que trae: { $tables }.
patches-overrides-others = { $owned ->
        [yes] { $archive } de “{ $owner }”
       *[no] { $archive }
    } sobrescribe { $others } que trae.
patches-replaces-tables = Instalar “{ $name }” sobrescribiría las tablas que reemplaza { $owned ->
        [yes] “{ $owner }”
       *[no] tu { $archive } personalizado
    }: { $tables }.
patches-replaces-others = Instalar “{ $name }” sobrescribiría { $others } que reemplaza { $owned ->
        [yes] “{ $owner }”
       *[no] tu { $archive } personalizado
    }.

## Downloads: the client download, the transfer, the torrent form

# The download's counts, lines, banners and buttons
download-n-files = { $count ->
        [one] 1 archivo
       *[other] { $count } archivos
    }
download-n-minutes = { $count ->
        [one] 1 minuto
       *[other] { $count } minutos
    }
download-n-hours = { $count ->
        [one] 1 hora
       *[other] { $count } horas
    }
download-the-torrent = el torrent
download-close-the-game = Cierra antes el juego: la reparación reemplaza algunos de sus archivos.
download-close-the-game-first = Cierra antes el juego.
download-finding-torrent = Buscando su torrent…
download-checking = Comprobando: { $percent }
download-repairing = Reparando: { $percent }
download-left-alone = { $spared ->
        [one] ; 1 que sustituyó un mod se deja como está
       *[other] ; { $spared } que sustituyeron los mods se dejan como están
    }
download-intact = Todos los archivos están intactos{ $spared }.
download-damaged = { $files ->
        [one] Falta o ha cambiado 1 archivo{ $spared }.
       *[other] Faltan o han cambiado { $files } archivos{ $spared }.
    }
download-repaired = Reparado: todos los archivos están intactos{ $spared }.
download-patches-fine = Sus parches no tienen ningún problema.
download-patches-look = { $things ->
        [one] 1 cosa que revisar: mira la comprobación.
       *[other] { $things } cosas que revisar: mira la comprobación.
    }
download-getting-exe = Descargando Wow.exe de { $name } para comprobar su versión
download-progress = { $verb } { $name }: { $percent }
download-putting-in-place = Colocando los archivos de { $name }: { $percent }
download-verb = Descargando
download-verb-repair = Reparando
download-unsupported-client = No es un cliente compatible con el lanzador: { $error }
download-stopped = la descarga se detuvo
download-mods-check-failed = No se pudieron comprobar los archivos de los mods: { $error }
download-check-failed = No se pudieron comprobar los archivos del cliente: { $error }
download-delete-language-failed = No se pudo borrar { $language }: { $error }
download-ready-failed = No se pudieron preparar los archivos para descargar: { $error }
download-move-failed = No se pudieron colocar los archivos: { $error }
download-ready-to-play = { $name } descargado: ya se puede jugar.
download-language-downloaded = Descargado { $language } para { $name }.
download-repaired-notice = { $files ->
        [one] { $name } reparado: se descargó 1 archivo.
       *[other] { $name } reparado: se descargaron { $files } archivos.
    }
download-tidy-failed = No se pudo ordenar lo que dejó una descarga: { $error }
download-show = Mostrar
download-hide = Ocultar
download-stop = Detener
download-cancel = Cancelar
download-close = Cerrar
download-not-now = Ahora no
download-repair = Reparar
download-keep-it = Conservarlo
download-delete = Borrar
download-discard = Descartar
download-resume = Reanudar la descarga
download-download = Descargar
download-confirm-discard = ¿Borrar lo que se descargó de { $name }? Después no se podrá reanudar.
download-not-fully = { $name } todavía no se ha descargado del todo.

# The dialog
download-stopping = Deteniendo…
download-finding = Buscando el torrent…
download-connecting = Conectando…
download-getting-exe-check = Descargando Wow.exe para comprobar que es un cliente 3.3.5a.
download-reading-exe = Leyendo Wow.exe…
download-language-choice = { $language } ({ $size })
download-label-languages = Idiomas
download-button = Descargar { $size }
download-supported = Este torrent contiene un cliente compatible con el lanzador.
download-label-version = Versión
download-label-size = Tamaño
download-label-files = Archivos
download-label-folder = Carpeta
download-comparing = Comparando los archivos del cliente con su torrent…
download-checking-mods = Comprobando los archivos de los mods instalados…
download-all-intact = Todos los archivos están como en su torrent: no hay nada que reparar.
download-readying = Preparando los archivos para descargar…
download-downloaded-wait = Descargado. Los archivos se colocarán cuando se cierre el juego.
download-putting = Colocando los archivos…
download-title-new = Un cliente desde un torrent
download-title-files = Los archivos de { $name }
download-title-language = { $language } para { $name }
download-title-languages = Los idiomas de { $name }
download-summary-looking = Revisando { $name }…
download-summary-identifying = Descargando Wow.exe de { $name }…
download-summary-ready = { $name } está listo para descargar.
download-summary-checking = Comprobando los archivos de { $name }: { $percent }
download-summary-checking-mods = Comprobando los mods de { $name }: { $percent }
download-summary-checked = Se ha comprobado { $name }.
download-summary-intact = Todos los archivos de { $name } están intactos.
download-summary-damaged = Faltan o han cambiado archivos de { $name }.
download-summary-languages = Los idiomas de { $name }.
download-summary-starting = { $verb } { $name }…
download-summary-downloading = { $verb } { $name }: { $percent }, { $speed }/s
download-summary-failed = { $name }: { $error }

# Finding the torrent and starting
download-torrent-failed = No se pudo obtener el torrent: { $error }
download-folder-taken = { $folder } ya existe: elige otra carpeta donde descargar.
download-not-torrent = Esto es { $error }
download-no-client = Este torrent no contiene ningún cliente de WoW: no hay ningún Wow.exe junto a una carpeta Data.
download-client-folder = Este torrent tiene el cliente en una carpeta llamada { $client }: pon ese nombre a { $root } para comprobarlo con este torrent.
download-torrent-changed = El torrent de { $name } ha cambiado y ahora tiene el cliente en otro sitio: añádelo como un cliente nuevo.
download-torrent-of-failed = No se pudo obtener el torrent de { $name }: { $error }
download-torrent-other = El torrent encontrado para { $name } es otro: { $info_hash }
download-engine-failed = No se pudo iniciar BitTorrent: { $error }
download-begin-failed = No se pudo empezar a descargar: { $error }

# How a download goes
download-checking-existing = Comprobando lo que ya hay…
download-of-total = { $done } de { $total }
download-label-peers = Pares
download-peers = { $connected } conectados, { $connecting } conectando
download-label-pieces = Piezas
download-pieces = { $had } de { $pieces }
download-label-speed = Velocidad
download-speed = { $down }/s de bajada, { $up }/s de subida
download-label-time-left = Tiempo restante
download-unknown = Desconocido
download-less-than-minute = Menos de un minuto
download-about = Unos { $time }
download-hours-minutes = { $hours } y { $minutes }

# What a check says
download-checked-unreadable = No se pudieron revisar los parches de este cliente, así que todavía no hay nada que decir.
download-checked-fine = Los parches de este cliente no tienen ningún problema, y todos los mods están como se publicaron.
download-checked-things = { $things ->
        [one] Este cliente tiene 1 cosa que revisar:
       *[other] Este cliente tiene { $things } cosas que revisar:
    }
download-deeper = ¿Quieres una comprobación más a fondo? Define el torrent del que viene este cliente, y la comprobación también comparará cada archivo con él y reparará lo que no esté bien.
download-patches-and-mods-fine = Sus parches no tienen ningún problema, y todos los mods están como se publicaron.
download-and-more = y { $count } más
download-and-more-files = { $files ->
        [one] y 1 archivo más
       *[other] y { $files } archivos más
    }
download-and-more-ellipsis = … y { $count } más
download-missing-path = { $path } (falta)
download-damaged-summary = { $files ->
        [one] Falta o ha cambiado 1 archivo: la reparación descarga { $size }.
       *[other] Faltan o han cambiado { $files } archivos: la reparación descarga { $size }.
    }
download-settings-stay = Tu configuración, tus addons y tu realmlist se quedan como están.
download-spared = { $count ->
        [one] Se deja como está 1 archivo que sustituyó un mod.
       *[other] Se dejan como están { $count } archivos que sustituyeron los mods.
    }
download-unexpected = No vienen del torrent y se dejan como están: { $list }.

# The languages of a client
download-played-tip = El juego se ejecuta en él: cambia antes a otro idioma.
download-game-plays = El juego se ejecuta en él.
download-set-torrent = Define el torrent del cliente para descargar otros idiomas.
download-no-other-language = Su torrent no tiene ningún otro idioma.
download-again-yes = Su torrent lo tiene, para volver a descargarlo.
download-again-no = Sin el torrent del cliente, no se podrá volver a descargar.
download-delete-language = ¿Borrar { $language } de { $name }? Se borra su carpeta en Data, con su realmlist. { $again }
download-in-client = En este cliente
download-to-download = Para descargar

# The transfer of addons and saved settings
transfer-importing-settings = Importando la configuración guardada
transfer-export-title = Exportar los addons y su configuración guardada
transfer-import-title = Importar addons y configuración guardada
transfer-zip-archive = Archivo zip
transfer-export-failed = No se pudo exportar a { $path }: { $error }
transfer-import-failed = No se pudo importar: { $error }
transfer-restore-failed = No se pudo restaurar la configuración guardada, así que tampoco se instaló nada: { $error }
transfer-to-install = Para instalar
transfer-nothing-to-install = No hay nada que instalar.
transfer-already-here = Ya están aquí; se dejan como están
transfer-unavailable = Ya no están disponibles, así que no se instalan
transfer-manual = Instalados a mano en el otro ordenador: instálalos tú mismo
transfer-replaced = Configuración guardada que ya está aquí y se reemplaza
transfer-no-settings = No contiene ninguna configuración guardada.
transfer-restores = { $count ->
        [one] Restaura 1 archivo de configuración guardada.
       *[other] Restaura { $count } archivos de configuración guardada.
    }
transfer-replaces = { $count ->
        [one] 1 de ellos reemplaza un archivo que ya está aquí, y la configuración que contiene.
       *[other] { $count } de ellos reemplazan archivos que ya están aquí, y la configuración que contienen.
    }
transfer-import-question = ¿Importar { $file }?
transfer-cancel = Cancelar
transfer-import = Importar

# The torrent engine's own errors
torrent-stuck = el motor de BitTorrent dejó de responder
torrent-not-listed = el torrent no se listó
torrent-nobody = no se encontró a nadie que lo comparta
torrent-only-listed = el torrent solo se listó
torrent-too-big = { $url } es demasiado grande para ser un archivo .torrent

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

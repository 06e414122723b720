<?php
/**
 * Internal helpers: where the sliders live, the checks on package files and archive entries,
 * and the file operations. Loaded by the plugin and by uninstall.php, which runs without it.
 *
 * @package Lumarail
 */

defined( 'ABSPATH' ) || exit;

if ( ! defined( 'LUMARAIL_OPTION_SLIDERS' ) ) {
	/** Option holding the installed sliders: id => record (name, installed, version, source). */
	define( 'LUMARAIL_OPTION_SLIDERS', 'lumarail_sliders' );
	/** Option holding the next id; ids are never reused, so a stale shortcode shows nothing. */
	define( 'LUMARAIL_OPTION_NEXT_ID', 'lumarail_next_id' );
	/** Option holding fingerprints of packages installed from the plugin folder. */
	define( 'LUMARAIL_OPTION_PACKAGES', 'lumarail_packages' );
	/** Folder below the uploads folder that holds one sub-folder per slider. */
	define( 'LUMARAIL_STORAGE', 'lumarail' );
	/** Limits for an uploaded package, against archives that unpack to far more than they weigh. */
	define( 'LUMARAIL_MAX_ENTRIES', 5000 );
	define( 'LUMARAIL_MAX_BYTES', 512 * 1024 * 1024 );
}

/**
 * Every option the plugin writes; uninstall removes them.
 *
 * @return string[]
 */
function lumarail_option_names() {
	return array( LUMARAIL_OPTION_SLIDERS, LUMARAIL_OPTION_NEXT_ID, LUMARAIL_OPTION_PACKAGES );
}

/**
 * Capability needed to see the slider list and to delete sliders.
 *
 * @return string
 */
function lumarail_capability() {
	return apply_filters( 'lumarail_capability', 'manage_options' );
}

/**
 * Capability needed to install a slider. A package brings its own markup and scripts into the
 * site's pages, so installing it is publishing unfiltered HTML.
 *
 * @return string
 */
function lumarail_install_capability() {
	return apply_filters( 'lumarail_install_capability', 'unfiltered_html' );
}

/**
 * Whether the current user may install sliders.
 *
 * @return bool
 */
function lumarail_user_can_install() {
	return current_user_can( lumarail_capability() ) && current_user_can( lumarail_install_capability() );
}

/**
 * The folder and address that hold the sliders of the current site. Sliders live in the
 * uploads folder, so that replacing or updating the plugin keeps them.
 *
 * @return array|WP_Error Array with 'dir' and 'url', both without a trailing slash.
 */
function lumarail_storage() {
	$uploads = wp_upload_dir( null, false );
	if ( ! empty( $uploads['error'] ) ) {
		return new WP_Error( 'lumarail_uploads', $uploads['error'] );
	}
	return array(
		'dir' => untrailingslashit( wp_normalize_path( $uploads['basedir'] ) ) . '/' . LUMARAIL_STORAGE,
		'url' => untrailingslashit( $uploads['baseurl'] ) . '/' . LUMARAIL_STORAGE,
	);
}

/**
 * A slider id written by a user: digits only, so that "-1" or "1abc" name no slider instead
 * of slider 1.
 *
 * @param mixed $value Text of the id.
 * @return int The id, or 0.
 */
function lumarail_parse_id( $value ) {
	if ( ! is_scalar( $value ) ) {
		return 0;
	}
	$value = trim( (string) $value );
	return preg_match( '/^[0-9]{1,9}$/', $value ) ? (int) $value : 0;
}

/**
 * Folder of one slider, with a trailing slash, or an empty string when uploads are unusable.
 *
 * @param int $id Slider id.
 * @return string
 */
function lumarail_slider_dir( $id ) {
	$storage = lumarail_storage();
	if ( is_wp_error( $storage ) ) {
		return '';
	}
	return $storage['dir'] . '/' . absint( $id ) . '/';
}

/**
 * Address of one slider's folder, with a trailing slash.
 *
 * @param int $id Slider id.
 * @return string
 */
function lumarail_slider_url( $id ) {
	$storage = lumarail_storage();
	if ( is_wp_error( $storage ) ) {
		return '';
	}
	return $storage['url'] . '/' . absint( $id ) . '/';
}

/**
 * The stored slider records, cleaned: positive integer ids mapped to arrays.
 *
 * @return array
 */
function lumarail_read_sliders() {
	$stored  = get_option( LUMARAIL_OPTION_SLIDERS, array() );
	$sliders = array();
	if ( ! is_array( $stored ) ) {
		return $sliders;
	}
	foreach ( $stored as $id => $record ) {
		$id = absint( $id );
		if ( ! $id || ! is_array( $record ) ) {
			continue;
		}
		$sliders[ $id ] = array(
			'id'        => $id,
			'name'      => isset( $record['name'] ) ? (string) $record['name'] : '',
			'installed' => isset( $record['installed'] ) ? absint( $record['installed'] ) : 0,
			'version'   => isset( $record['version'] ) ? (string) $record['version'] : '',
			'pictures'  => isset( $record['pictures'] ) ? absint( $record['pictures'] ) : 0,
		);
	}
	ksort( $sliders );
	return $sliders;
}

/**
 * Stores the slider records.
 *
 * @param array $sliders Records keyed by id.
 * @return void
 */
function lumarail_write_sliders( array $sliders ) {
	update_option( LUMARAIL_OPTION_SLIDERS, $sliders );
}

/**
 * Takes the next free slider id.
 *
 * @return int
 */
function lumarail_take_id() {
	$next = max( 1, absint( get_option( LUMARAIL_OPTION_NEXT_ID, 1 ) ) );
	// Never hand out an id that a record or a left-over folder still uses.
	$sliders = lumarail_read_sliders();
	if ( $sliders ) {
		$next = max( $next, max( array_keys( $sliders ) ) + 1 );
	}
	while ( '' !== lumarail_slider_dir( $next ) && file_exists( lumarail_slider_dir( $next ) ) ) {
		++$next;
	}
	update_option( LUMARAIL_OPTION_NEXT_ID, $next + 1 );
	return $next;
}

/**
 * Reads the slider's name from the comment the fragment starts with ("<!-- Name: ...  -->").
 * The exporter writes the name HTML-escaped; it is stored as plain text.
 *
 * @param string $html The fragment.
 * @return string The name, or an empty string.
 */
function lumarail_read_name( $html ) {
	if ( ! preg_match( '/^\s*<!--\s*Name:(.*?)-->/s', (string) $html, $match ) ) {
		return '';
	}
	// Kept as the user wrote it, "<" and "&" included (every output escapes it), but as one
	// line of valid UTF-8.
	$name = html_entity_decode( $match[1], ENT_QUOTES | ENT_HTML5, 'UTF-8' );
	$name = wp_check_invalid_utf8( $name, true );
	$name = trim( preg_replace( '/[\x00-\x1f\x7f\s]+/u', ' ', $name ) );
	if ( function_exists( 'mb_substr' ) ) {
		return mb_substr( $name, 0, 200 );
	}
	return substr( $name, 0, 200 );
}

/**
 * Files of a package in which the exporter left the placeholders.
 *
 * @return string[]
 */
function lumarail_placeholder_files() {
	return array( 'slider.html', 'style.css', 'ie.css', 'ie.js', 'gestures.js' );
}

/**
 * Puts the slider's folder address and id in place of the exporter's placeholders. The
 * fragment writes both "%URL%images/" and "%URL%/sound.mp3"; both reach one folder.
 *
 * @param string $text Package file content.
 * @param string $url  Slider folder address with a trailing slash.
 * @param int    $id   Slider id.
 * @return string
 */
function lumarail_fill_placeholders( $text, $url, $id ) {
	return str_replace( array( '%URL%/', '%URL%', '%ID%' ), array( $url, $url, (string) absint( $id ) ), (string) $text );
}

/**
 * File name extensions a slider folder may hold. Anything else in a package (scripts the
 * server would run, configuration files) is left out.
 *
 * @return string[]
 */
function lumarail_allowed_extensions() {
	$extensions = array( 'css', 'js', 'png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'eot', 'ttf', 'woff', 'woff2', 'otf', 'mp3', 'ogg', 'oga', 'wav', 'm4a', 'aac' );
	return apply_filters( 'lumarail_allowed_extensions', $extensions );
}

/**
 * Whether a package file may be copied into a slider folder.
 *
 * @param string $relative Path below the package's install folder.
 * @return bool
 */
function lumarail_is_allowed_file( $relative ) {
	if ( 'slider.html' === $relative ) {
		return true;
	}
	$name = basename( $relative );
	if ( '' === $name || '.' === $name[0] ) {
		return false;
	}
	$extension = strtolower( pathinfo( $name, PATHINFO_EXTENSION ) );
	return in_array( $extension, lumarail_allowed_extensions(), true );
}

/**
 * Cleans an archive entry name into a relative path, or refuses it when it could leave the
 * folder it is unpacked into: absolute paths, drive letters, ".." steps, control characters.
 *
 * @param string $name Entry name as stored in the archive.
 * @return string|false The relative path ("" for the archive's root), or false when refused.
 */
function lumarail_clean_entry_name( $name ) {
	$name = str_replace( '\\', '/', (string) $name );
	if ( '' === $name || preg_match( '/[\x00-\x1f\x7f]/', $name ) ) {
		return false;
	}
	if ( '/' === $name[0] || preg_match( '/^[A-Za-z]:/', $name ) ) {
		return false;
	}
	$parts = array();
	foreach ( explode( '/', $name ) as $part ) {
		if ( '' === $part || '.' === $part ) {
			continue;
		}
		if ( '..' === $part ) {
			return false;
		}
		$parts[] = $part;
	}
	return implode( '/', $parts );
}

/**
 * Removes a folder with its content. Links are removed, never followed. Refuses to work
 * outside the plugin's storage folder and the plugin's own folder.
 *
 * @param string $dir Folder.
 * @return bool True when the folder is gone.
 */
function lumarail_remove_dir( $dir ) {
	$dir = untrailingslashit( wp_normalize_path( (string) $dir ) );
	if ( ! file_exists( $dir ) && ! is_link( $dir ) ) {
		return true;
	}
	$roots   = array();
	$storage = lumarail_storage();
	if ( ! is_wp_error( $storage ) ) {
		$roots[] = $storage['dir'];
	}
	if ( defined( 'LUMARAIL_DIR' ) ) {
		$roots[] = untrailingslashit( wp_normalize_path( LUMARAIL_DIR ) );
	}
	$inside = false;
	foreach ( $roots as $root ) {
		if ( $dir === $root || 0 === strpos( $dir, $root . '/' ) ) {
			$inside = true;
		}
	}
	if ( ! $inside || preg_match( '#(^|/)\.\.(/|$)#', $dir ) ) {
		return false;
	}
	return lumarail_remove_tree( $dir );
}

/**
 * Recursive removal behind lumarail_remove_dir().
 *
 * @param string $path File or folder.
 * @return bool
 */
function lumarail_remove_tree( $path ) {
	if ( is_link( $path ) || is_file( $path ) ) {
		return @unlink( $path ); // phpcs:ignore WordPress.PHP.NoSilencedErrors -- reported by the result.
	}
	if ( ! is_dir( $path ) ) {
		return ! file_exists( $path );
	}
	$names = scandir( $path );
	if ( false === $names ) {
		return false;
	}
	$ok = true;
	foreach ( $names as $name ) {
		if ( '.' !== $name && '..' !== $name ) {
			$ok = lumarail_remove_tree( $path . '/' . $name ) && $ok;
		}
	}
	return @rmdir( $path ) && $ok; // phpcs:ignore WordPress.PHP.NoSilencedErrors -- reported by the result.
}

/**
 * Copies an unpacked package into a slider folder: only allowed files, links skipped, and the
 * placeholders filled in the files that carry them.
 *
 * @param string $source Package folder (the exporter's install/ folder).
 * @param string $target Slider folder, which must not exist yet.
 * @param string $url    Slider folder address with a trailing slash.
 * @param int    $id     Slider id.
 * @return int|WP_Error Number of pictures copied.
 */
function lumarail_copy_package( $source, $target, $url, $id ) {
	$source = untrailingslashit( wp_normalize_path( $source ) );
	$target = untrailingslashit( wp_normalize_path( $target ) );
	if ( ! wp_mkdir_p( $target ) ) {
		/* translators: %s: folder path */
		return new WP_Error( 'lumarail_mkdir', sprintf( __( 'Could not create the folder %s.', 'lumarail' ), $target ) );
	}
	$pictures = 0;
	$iterator = new RecursiveIteratorIterator(
		new RecursiveDirectoryIterator( $source, FilesystemIterator::SKIP_DOTS | FilesystemIterator::UNIX_PATHS ),
		RecursiveIteratorIterator::SELF_FIRST
	);
	foreach ( $iterator as $path => $info ) {
		$relative = substr( wp_normalize_path( $path ), strlen( $source ) + 1 );
		if ( $info->isLink() ) {
			continue;
		}
		if ( $info->isDir() ) {
			if ( ! wp_mkdir_p( $target . '/' . $relative ) ) {
				/* translators: %s: folder path */
				return new WP_Error( 'lumarail_mkdir', sprintf( __( 'Could not create the folder %s.', 'lumarail' ), $target . '/' . $relative ) );
			}
			continue;
		}
		if ( ! lumarail_is_allowed_file( $relative ) ) {
			continue;
		}
		// Older packages carry the id placeholder in file names too (the caption font's
		// files), which their style sheet asks for with the id filled in.
		$destination = $target . '/' . str_replace( '%ID%', (string) absint( $id ), $relative );
		if ( ! wp_mkdir_p( dirname( $destination ) ) ) {
			/* translators: %s: folder path */
			return new WP_Error( 'lumarail_mkdir', sprintf( __( 'Could not create the folder %s.', 'lumarail' ), dirname( $destination ) ) );
		}
		if ( in_array( $relative, lumarail_placeholder_files(), true ) ) {
			$text = file_get_contents( $path ); // phpcs:ignore WordPress.WP.AlternativeFunctions -- local file.
			$ok   = false !== $text && false !== file_put_contents( $destination, lumarail_fill_placeholders( $text, $url, $id ) ); // phpcs:ignore WordPress.WP.AlternativeFunctions
		} else {
			$ok = copy( $path, $destination );
		}
		if ( ! $ok ) {
			/* translators: %s: file path */
			return new WP_Error( 'lumarail_copy', sprintf( __( 'Could not write the file %s.', 'lumarail' ), $destination ) );
		}
		// The smaller, double and WebP copies beside a slide picture are not pictures of their own.
		if ( 0 === strpos( $relative, 'images/' ) && ! preg_match( '/(-\d+\.[a-z]+|\.webp)$/i', $relative ) ) {
			++$pictures;
		}
	}
	return $pictures;
}

/**
 * Opens an archive for reading with the zip extension, or with the reader WordPress bundles
 * when the extension is missing.
 *
 * @param string $file Archive path.
 * @return array|WP_Error Array with 'reader' ('ziparchive' or 'pclzip'), 'handle' and 'entries'
 *                        (each with 'name', 'index', 'folder', 'size').
 */
function lumarail_zip_open( $file ) {
	$use_ziparchive = class_exists( 'ZipArchive', false ) && apply_filters( 'lumarail_use_ziparchive', true );
	$entries        = array();
	if ( $use_ziparchive ) {
		$zip = new ZipArchive();
		if ( true !== $zip->open( $file ) ) {
			return new WP_Error( 'lumarail_zip', __( 'The file is not a ZIP archive.', 'lumarail' ) );
		}
		for ( $i = 0; $i < $zip->numFiles; $i++ ) {
			$stat = $zip->statIndex( $i );
			if ( false === $stat ) {
				$zip->close();
				return new WP_Error( 'lumarail_zip', __( 'The archive is damaged.', 'lumarail' ) );
			}
			$folder = '/' === substr( $stat['name'], -1 );
			// Unix links are stored with their target as content; refuse them outright.
			$opsys = 0;
			$attr  = 0;
			if ( $zip->getExternalAttributesIndex( $i, $opsys, $attr ) && ZipArchive::OPSYS_UNIX === $opsys && 0120000 === ( ( $attr >> 16 ) & 0170000 ) ) {
				$zip->close();
				/* translators: %s: archive entry name */
				return new WP_Error( 'lumarail_zip_entry', sprintf( __( 'The archive holds a link (%s); it was not installed.', 'lumarail' ), $stat['name'] ) );
			}
			$entries[] = array(
				'name'   => $stat['name'],
				'index'  => $i,
				'folder' => $folder,
				'size'   => (int) $stat['size'],
			);
		}
		return array(
			'reader'  => 'ziparchive',
			'handle'  => $zip,
			'entries' => $entries,
		);
	}
	require_once ABSPATH . 'wp-admin/includes/class-pclzip.php';
	$zip  = new PclZip( $file );
	$list = $zip->listContent();
	if ( ! is_array( $list ) ) {
		return new WP_Error( 'lumarail_zip', __( 'The file is not a ZIP archive.', 'lumarail' ) );
	}
	foreach ( $list as $item ) {
		$entries[] = array(
			'name'   => $item['filename'],
			'index'  => (int) $item['index'],
			'folder' => ! empty( $item['folder'] ),
			'size'   => (int) $item['size'],
		);
	}
	return array(
		'reader'  => 'pclzip',
		'handle'  => $zip,
		'entries' => $entries,
	);
}

/**
 * Reads one entry of an archive opened by lumarail_zip_open().
 *
 * @param array $zip   Opened archive.
 * @param array $entry One of its entries.
 * @return string|false
 */
function lumarail_zip_read( array $zip, array $entry ) {
	if ( 'ziparchive' === $zip['reader'] ) {
		return $zip['handle']->getFromIndex( $entry['index'] );
	}
	$result = $zip['handle']->extract( PCLZIP_OPT_BY_INDEX, $entry['index'], PCLZIP_OPT_EXTRACT_AS_STRING );
	if ( ! is_array( $result ) || ! isset( $result[0]['content'] ) || 'ok' !== $result[0]['status'] ) {
		return false;
	}
	return $result[0]['content'];
}

/**
 * Closes an archive opened by lumarail_zip_open().
 *
 * @param array $zip Opened archive.
 * @return void
 */
function lumarail_zip_close( array $zip ) {
	if ( 'ziparchive' === $zip['reader'] ) {
		$zip['handle']->close();
	}
}

/**
 * Keeps a message for the current user's next admin page.
 *
 * @param string $type    'success' or 'error'.
 * @param string $message Plain text.
 * @return void
 */
function lumarail_add_notice( $type, $message ) {
	$user = get_current_user_id();
	if ( ! $user ) {
		return;
	}
	$notices   = get_transient( 'lumarail_notices_' . $user );
	$notices   = is_array( $notices ) ? $notices : array();
	$notices[] = array(
		'type'    => 'error' === $type ? 'error' : 'success',
		'message' => (string) $message,
	);
	set_transient( 'lumarail_notices_' . $user, $notices, 5 * MINUTE_IN_SECONDS );
}

/**
 * Takes the messages kept for the current user.
 *
 * @return array
 */
function lumarail_take_notices() {
	$user = get_current_user_id();
	if ( ! $user ) {
		return array();
	}
	$notices = get_transient( 'lumarail_notices_' . $user );
	delete_transient( 'lumarail_notices_' . $user );
	return is_array( $notices ) ? $notices : array();
}

<?php
/**
 * The plugin's functions for other code: install, list, delete and show sliders. They do no
 * capability checks of their own; the admin handlers check before calling them.
 *
 * @package Lumarail
 */

defined( 'ABSPATH' ) || exit;

/**
 * All installed sliders, keyed by id.
 *
 * @return array
 */
function lumarail_get_sliders() {
	return lumarail_read_sliders();
}

/**
 * One installed slider.
 *
 * @param int $id Slider id.
 * @return array|null
 */
function lumarail_get_slider( $id ) {
	$sliders = lumarail_read_sliders();
	$id      = lumarail_parse_id( $id );
	return isset( $sliders[ $id ] ) ? $sliders[ $id ] : null;
}

/**
 * Installs an unpacked slider package (the content of the exporter's install/ folder) as a
 * new slider.
 *
 * @param string $source Folder holding slider.html and the slider's files.
 * @return int|WP_Error The new slider's id.
 */
function lumarail_install_folder( $source ) {
	$source   = untrailingslashit( wp_normalize_path( (string) $source ) );
	$fragment = $source . '/slider.html';
	if ( ! is_file( $fragment ) || is_link( $fragment ) ) {
		return new WP_Error( 'lumarail_package', __( 'The package holds no slider: its install/slider.html is missing.', 'lumarail' ) );
	}
	$html = file_get_contents( $fragment ); // phpcs:ignore WordPress.WP.AlternativeFunctions -- local file.
	if ( false === $html ) {
		return new WP_Error( 'lumarail_package', __( 'The slider of the package could not be read.', 'lumarail' ) );
	}
	$storage = lumarail_storage();
	if ( is_wp_error( $storage ) ) {
		return $storage;
	}
	if ( ! wp_mkdir_p( $storage['dir'] ) ) {
		/* translators: %s: folder path */
		return new WP_Error( 'lumarail_mkdir', sprintf( __( 'Could not create the folder %s.', 'lumarail' ), $storage['dir'] ) );
	}

	$id       = lumarail_take_id();
	$target   = $storage['dir'] . '/' . $id;
	$pictures = lumarail_copy_package( $source, $target, $storage['url'] . '/' . $id . '/', $id );
	if ( is_wp_error( $pictures ) ) {
		lumarail_remove_dir( $target );
		return $pictures;
	}

	$name = lumarail_read_name( $html );
	if ( '' === $name ) {
		/* translators: %d: slider id */
		$name = sprintf( __( 'Slider %d', 'lumarail' ), $id );
	}
	$sliders        = lumarail_read_sliders();
	$sliders[ $id ] = array(
		'id'        => $id,
		'name'      => $name,
		'installed' => time(),
		'version'   => (string) time(),
		'pictures'  => $pictures,
	);
	lumarail_write_sliders( $sliders );

	/**
	 * Fires after a slider was installed.
	 *
	 * @param int $id The new slider's id.
	 */
	do_action( 'lumarail_slider_installed', $id );
	return $id;
}

/**
 * Installs the slider of an uploaded package: the ZIP archive the desktop program exports
 * (its lumarail/install/ folder), or an archive of an install folder alone. The whole archive
 * is refused when any entry would land outside the folder it is unpacked into.
 *
 * @param string $file Archive path.
 * @return int|WP_Error The new slider's id.
 */
function lumarail_install_zip( $file ) {
	if ( ! is_file( $file ) ) {
		return new WP_Error( 'lumarail_zip', __( 'No package was uploaded.', 'lumarail' ) );
	}
	$zip = lumarail_zip_open( $file );
	if ( is_wp_error( $zip ) ) {
		return $zip;
	}
	if ( count( $zip['entries'] ) > LUMARAIL_MAX_ENTRIES ) {
		lumarail_zip_close( $zip );
		return new WP_Error( 'lumarail_zip', __( 'The archive holds too many files to be a slider package.', 'lumarail' ) );
	}

	$entries = array();
	$total   = 0;
	$root    = null;
	foreach ( $zip['entries'] as $entry ) {
		$name = lumarail_clean_entry_name( $entry['name'] );
		if ( false === $name ) {
			lumarail_zip_close( $zip );
			return new WP_Error(
				'lumarail_zip_entry',
				/* translators: %s: archive entry name */
				sprintf( __( 'The archive entry "%s" points outside the folder it unpacks to; the package was not installed.', 'lumarail' ), wp_check_invalid_utf8( $entry['name'], true ) )
			);
		}
		$total += max( 0, $entry['size'] );
		if ( $total > LUMARAIL_MAX_BYTES ) {
			lumarail_zip_close( $zip );
			return new WP_Error( 'lumarail_zip', __( 'The archive unpacks to more than a slider package can hold.', 'lumarail' ) );
		}
		if ( ! $entry['folder'] && ( 'slider.html' === $name || '/slider.html' === substr( $name, -12 ) ) ) {
			$prefix = substr( $name, 0, -11 );
			if ( null === $root || strlen( $prefix ) < strlen( $root ) ) {
				$root = $prefix;
			}
		}
		$entry['path'] = $name;
		$entries[]     = $entry;
	}
	if ( null === $root ) {
		lumarail_zip_close( $zip );
		return new WP_Error( 'lumarail_package', __( 'The archive holds no slider: install/slider.html is missing.', 'lumarail' ) );
	}

	$storage = lumarail_storage();
	if ( is_wp_error( $storage ) ) {
		lumarail_zip_close( $zip );
		return $storage;
	}
	$work = $storage['dir'] . '/.incoming-' . wp_generate_password( 12, false );
	if ( ! wp_mkdir_p( $work ) ) {
		lumarail_zip_close( $zip );
		/* translators: %s: folder path */
		return new WP_Error( 'lumarail_mkdir', sprintf( __( 'Could not create the folder %s.', 'lumarail' ), $work ) );
	}

	$result = true;
	foreach ( $entries as $entry ) {
		if ( $entry['folder'] || '' === $entry['path'] || 0 !== strpos( $entry['path'], $root ) ) {
			continue;
		}
		$relative = substr( $entry['path'], strlen( $root ) );
		if ( '' === $relative || ! lumarail_is_allowed_file( $relative ) ) {
			continue;
		}
		$data = lumarail_zip_read( $zip, $entry );
		if ( false === $data ) {
			/* translators: %s: archive entry name */
			$result = new WP_Error( 'lumarail_zip', sprintf( __( 'The archive entry "%s" could not be read.', 'lumarail' ), $entry['path'] ) );
			break;
		}
		$destination = $work . '/' . $relative;
		if ( ! wp_mkdir_p( dirname( $destination ) ) || false === file_put_contents( $destination, $data ) ) { // phpcs:ignore WordPress.WP.AlternativeFunctions
			/* translators: %s: file path */
			$result = new WP_Error( 'lumarail_copy', sprintf( __( 'Could not write the file %s.', 'lumarail' ), $destination ) );
			break;
		}
	}
	lumarail_zip_close( $zip );
	if ( true === $result ) {
		$result = lumarail_install_folder( $work );
	}
	lumarail_remove_dir( $work );
	return $result;
}

/**
 * Installs the slider that came inside the plugin package itself: the exporter puts it into
 * the plugin's install/ folder. The folder is removed afterwards; when it cannot be removed,
 * its fingerprint keeps it from being installed a second time.
 *
 * @param string $plugin_dir The plugin's folder.
 * @return int|WP_Error|null The new slider's id, an error, or null when there was nothing to do.
 */
function lumarail_install_pending( $plugin_dir ) {
	$source = untrailingslashit( wp_normalize_path( $plugin_dir ) ) . '/install';
	if ( ! is_file( $source . '/slider.html' ) ) {
		return null;
	}
	// A new plugin package has come: mend what earlier versions installed.
	lumarail_repair_placeholder_names();
	$fingerprint = md5_file( $source . '/slider.html' );
	if ( is_file( $source . '/style.css' ) ) {
		$fingerprint .= md5_file( $source . '/style.css' );
	}
	$seen = get_option( LUMARAIL_OPTION_PACKAGES, array() );
	$seen = is_array( $seen ) ? $seen : array();
	if ( isset( $seen[ $fingerprint ] ) && lumarail_get_slider( $seen[ $fingerprint ] ) ) {
		lumarail_remove_dir( $source );
		return null;
	}

	$id = lumarail_install_folder( $source );
	if ( is_wp_error( $id ) ) {
		lumarail_add_notice( 'error', $id->get_error_message() );
		return $id;
	}
	$seen[ $fingerprint ] = $id;
	update_option( LUMARAIL_OPTION_PACKAGES, array_slice( $seen, -50, null, true ) );
	lumarail_remove_dir( $source );
	$slider = lumarail_get_slider( $id );
	lumarail_add_notice(
		'success',
		/* translators: 1: slider name, 2: shortcode */
		sprintf( __( 'The slider "%1$s" was installed. Place it in a post with %2$s.', 'lumarail' ), $slider['name'], lumarail_shortcode_text( $id ) )
	);
	return $id;
}

/**
 * Renames the files that earlier versions installed under the id placeholder (the caption
 * font's files), which the sliders' style sheets ask for with the id filled in.
 */
function lumarail_repair_placeholder_names() {
	foreach ( array_keys( lumarail_read_sliders() ) as $id ) {
		$dir   = lumarail_slider_dir( $id );
		$names = '' !== $dir && is_dir( $dir ) && ! is_link( untrailingslashit( $dir ) ) ? scandir( $dir ) : array();
		foreach ( (array) $names as $name ) {
			$fixed = str_replace( '%ID%', (string) absint( $id ), $name );
			if ( $fixed !== $name && is_file( $dir . $name ) && ! is_link( $dir . $name ) && ! file_exists( $dir . $fixed ) ) {
				rename( $dir . $name, $dir . $fixed ); // phpcs:ignore WordPress.WP.AlternativeFunctions -- within the plugin's storage.
			}
		}
	}
}

/**
 * Deletes a slider with its files.
 *
 * @param int $id Slider id.
 * @return bool False when there is no such slider or its files could not be removed.
 */
function lumarail_delete_slider( $id ) {
	$id      = lumarail_parse_id( $id );
	$sliders = lumarail_read_sliders();
	if ( ! isset( $sliders[ $id ] ) ) {
		return false;
	}
	$dir = lumarail_slider_dir( $id );
	// Keep the record while files remain, so that the list still shows them.
	if ( '' === $dir || ! lumarail_remove_dir( $dir ) ) {
		return false;
	}
	unset( $sliders[ $id ] );
	lumarail_write_sliders( $sliders );

	/**
	 * Fires after a slider was deleted.
	 *
	 * @param int $id The slider's id.
	 */
	do_action( 'lumarail_slider_deleted', $id );
	return true;
}

/**
 * The shortcode that shows a slider.
 *
 * @param int $id Slider id.
 * @return string
 */
function lumarail_shortcode_text( $id ) {
	return sprintf( '[lumarail id="%d"]', absint( $id ) );
}

/**
 * Addresses of a slider's pictures: its tooltip pictures, or the slide pictures when the
 * slider has no tooltips. The other sizes and the WebP copies written beside a picture ("name-480.jpg",
 * "name.webp") are not listed.
 *
 * @param int $id Slider id.
 * @return string[]
 */
function lumarail_slider_pictures( $id ) {
	$dir = lumarail_slider_dir( $id );
	if ( '' === $dir ) {
		return array();
	}
	foreach ( array( 'tooltips', 'images' ) as $folder ) {
		if ( ! is_dir( $dir . $folder ) ) {
			continue;
		}
		$names = array();
		foreach ( scandir( $dir . $folder ) as $name ) {
			if ( is_file( $dir . $folder . '/' . $name ) && preg_match( '/^[^-]+\.(png|jpe?g|gif)$/i', $name ) ) {
				$names[] = $name;
			}
		}
		if ( $names ) {
			natcasesort( $names );
			$url = lumarail_slider_url( $id ) . $folder . '/';
			return array_values(
				array_map(
					function ( $name ) use ( $url ) {
						return $url . rawurlencode( $name );
					},
					$names
				)
			);
		}
	}
	return array();
}

/**
 * Queues the style sheets and scripts of a slider.
 *
 * @param int $id Slider id.
 * @return void
 */
function lumarail_enqueue_slider( $id ) {
	$slider = lumarail_get_slider( $id );
	if ( ! $slider ) {
		return;
	}
	$dir    = lumarail_slider_dir( $id );
	$url    = lumarail_slider_url( $id );
	$handle = 'lumarail-' . $slider['id'];
	$ver    = $slider['version'];
	if ( is_file( $dir . 'style.css' ) ) {
		wp_enqueue_style( $handle, $url . 'style.css', array(), $ver );
	}
	if ( is_file( $dir . 'ie.css' ) ) {
		wp_enqueue_style( $handle . '-ie', $url . 'ie.css', array(), $ver );
		wp_style_add_data( $handle . '-ie', 'conditional', 'IE' );
	}
	if ( is_file( $dir . 'ie.js' ) ) {
		wp_enqueue_script( $handle . '-ie', $url . 'ie.js', array(), $ver, false );
		wp_script_add_data( $handle . '-ie', 'conditional', 'lte IE 9' );
	}
	if ( is_file( $dir . 'gestures.js' ) ) {
		wp_enqueue_script( $handle . '-gestures', $url . 'gestures.js', array(), $ver, true );
	}
}

/**
 * The markup of a slider, with its style sheets and scripts queued. The markup is the
 * package's own: installing a package takes the capability to publish unfiltered HTML.
 *
 * @param int $id Slider id.
 * @return string Empty when there is no such slider.
 */
function lumarail_render_slider( $id ) {
	$slider = lumarail_get_slider( $id );
	if ( ! $slider ) {
		return '';
	}
	$html = file_get_contents( lumarail_slider_dir( $slider['id'] ) . 'slider.html' ); // phpcs:ignore WordPress.WP.AlternativeFunctions -- local file.
	if ( false === $html ) {
		return '';
	}
	lumarail_enqueue_slider( $slider['id'] );
	return $html;
}

/**
 * Template tag: prints a slider.
 *
 * @param int $id Slider id.
 * @return void
 */
function lumarail_slider( $id ) {
	echo lumarail_render_slider( $id ); // phpcs:ignore WordPress.Security.EscapeOutput -- the package's markup, see lumarail_render_slider().
}

/**
 * The [lumarail id="N"] shortcode; [lumarail N] works too.
 *
 * @param array|string $atts Shortcode attributes.
 * @return string
 */
function lumarail_shortcode( $atts ) {
	$atts = is_array( $atts ) ? $atts : array();
	$id   = isset( $atts[0] ) ? $atts[0] : 0;
	$atts = shortcode_atts( array( 'id' => $id ), $atts, 'lumarail' );
	return lumarail_render_slider( lumarail_parse_id( $atts['id'] ) );
}

/**
 * Queues the style sheets of the sliders in the posts about to be shown, so that they load in
 * the page's head instead of after the content.
 *
 * @return void
 */
function lumarail_enqueue_for_queried_posts() {
	global $wp_query;
	if ( ! $wp_query instanceof WP_Query || empty( $wp_query->posts ) ) {
		return;
	}
	foreach ( $wp_query->posts as $post ) {
		if ( ! $post instanceof WP_Post || ! has_shortcode( $post->post_content, 'lumarail' ) ) {
			continue;
		}
		if ( ! preg_match_all( '/' . get_shortcode_regex( array( 'lumarail' ) ) . '/', $post->post_content, $matches, PREG_SET_ORDER ) ) {
			continue;
		}
		foreach ( $matches as $match ) {
			$atts = shortcode_parse_atts( $match[3] );
			if ( is_array( $atts ) ) {
				lumarail_enqueue_slider( lumarail_parse_id( isset( $atts['id'] ) ? $atts['id'] : ( isset( $atts[0] ) ? $atts[0] : 0 ) ) );
			}
		}
	}
}

<?php
/**
 * Phase 3, a later request with the plugin active: shows the sliders through the shortcode,
 * installs more sliders through the upload code and the plugin replacement, refuses hostile
 * archives and unauthorised admin actions, and ends by deactivating the plugin.
 * Environment: LR_WP_PACKAGE2 (uploaded on the slider page), LR_WP_PACKAGE3 (uploaded as a
 * plugin replacement), LR_WP_HOSTILE (folder of crafted archives), LR_WP_ROOT (the test's
 * temporary folder, searched for files that escaped).
 */
define( 'WP_ADMIN', true );
require __DIR__ . '/env.php';
require __DIR__ . '/common.php';
require_once ABSPATH . 'wp-admin/includes/admin.php';
require_once ABSPATH . 'wp-admin/includes/class-wp-upgrader.php';

$admin  = lr_admin_id();
$reader = get_user_by( 'login', 'reader' )->ID;
wp_set_current_user( $admin );
$uploads = wp_upload_dir( null, false );
$base    = $uploads['baseurl'] . '/lumarail/';
$folder  = $uploads['basedir'] . '/lumarail/';

lr_check( shortcode_exists( 'lumarail' ), 'the shortcode is registered' );

/** Checks the markup of one slider: its id in every name, addresses that lead to its files. */
function lr_check_markup( $html, $id, $base, $folder, $label ) {
	lr_check( 0 === strpos( $html, '<!-- Name: ' ), "$label: the fragment starts with its name comment", substr( $html, 0, 80 ) );
	lr_check( false !== strpos( $html, 'class="lumrow' . $id . ' ' ), "$label: the container carries the id" );
	lr_check( false !== strpos( $html, 'id="lr_slide' . $id . '_0"' ), "$label: the radios carry the id" );
	lr_check( false === strpos( $html, '%URL%' ) && false === strpos( $html, '%ID%' ), "$label: no placeholder is left" );
	lr_check( false !== strpos( $html, 'class="lr_engine"' ), "$label: the credit link is there" );
	preg_match_all( '/\s(?:src|href)="([^"]*)"/', $html, $matches );
	$local = array_filter(
		$matches[1],
		function ( $url ) {
			return 0 !== strpos( $url, 'https://lumarail.example' );
		}
	);
	lr_check( count( $local ) >= 2, "$label: the markup has picture addresses", $matches[1] );
	foreach ( $local as $url ) {
		$inside = 0 === strpos( $url, $base . $id . '/' );
		lr_check( $inside, "$label: $url is in the slider's folder" );
		if ( $inside ) {
			$path = $folder . $id . '/' . rawurldecode( substr( $url, strlen( $base . $id . '/' ) ) );
			lr_check( is_file( $path ), "$label: $url leads to an installed file" );
		}
	}
}

// Slider 1, installed on activation.
$html = do_shortcode( '[lumarail id="1"]' );
lr_check_markup( $html, 1, $base, $folder, 'slider 1' );
lr_check( false !== strpos( $html, 'Sea &amp; &lt;Sky&gt; &quot;2&quot;' ) && false === strpos( $html, '<Sky>' ), 'slider 1: the name is escaped in the markup' );
lr_check( false !== strpos( $html, '<source src="' . $base . '1/tune.mp3">' ), 'slider 1: the sound address leads into the slider folder' );
lr_check( file_get_contents( $folder . '1/slider.html' ) === $html, 'slider 1: the shortcode gives the installed fragment' );
$style = (string) file_get_contents( $folder . '1/style.css' );
lr_check( false !== strpos( $style, '.lumrow1' ) && false === strpos( $style, '%ID%' ), 'slider 1: the style sheet carries the id' );
foreach ( array( 'ie.css', 'ie.js', 'gestures.js' ) as $file ) {
	lr_check( is_file( $folder . '1/' . $file ) && false === strpos( file_get_contents( $folder . '1/' . $file ), '%ID%' ), "slider 1: $file is installed with the id filled in" );
}
global $wp_styles, $wp_scripts;
lr_check( wp_style_is( 'lumarail-1' ) && $base . '1/style.css' === $wp_styles->registered['lumarail-1']->src, 'slider 1: its style sheet is queued' );
lr_check( wp_style_is( 'lumarail-1-ie' ) && 'IE' === $wp_styles->get_data( 'lumarail-1-ie', 'conditional' ), 'slider 1: its old-browser style sheet is queued for old browsers only' );
lr_check( wp_script_is( 'lumarail-1-gestures' ) && $base . '1/gestures.js' === $wp_scripts->registered['lumarail-1-gestures']->src, 'slider 1: its touch script is queued' );
lr_check( array() !== lumarail_slider_pictures( 1 ) && array() === preg_grep( '#/1/tooltips/#', lumarail_slider_pictures( 1 ), PREG_GREP_INVERT ), 'slider 1: the list shows its tooltip pictures' );

// Slider 2, uploaded on the slider page.
$id = lumarail_install_zip( getenv( 'LR_WP_PACKAGE2' ) );
lr_check( 2 === $id, 'an uploaded package becomes slider 2', is_wp_error( $id ) ? $id->get_error_message() : $id );
lr_check_markup( do_shortcode( '[lumarail id="2"]' ), 2, $base, $folder, 'slider 2' );
lr_check( 'Second' === lumarail_get_slider( 2 )['name'], 'slider 2: its own name' );
$pictures = lumarail_slider_pictures( 2 );
lr_check( 2 === count( $pictures ) && array() === preg_grep( '#/2/images/#', $pictures, PREG_GREP_INVERT ), 'slider 2: without tooltips the list shows its slide pictures', $pictures );
lr_check( array() === glob( $folder . '.incoming-*' ), 'no unpacking folder is left' );
lr_check( false !== strpos( do_shortcode( '[lumarail id="1"]' ), 'lumrow1 ' ), 'slider 1 is unchanged by slider 2' );

// The whole content pipeline: the post's text keeps the slider markup intact.
$post = wp_insert_post(
	array(
		'post_title'   => 'Trip',
		'post_content' => "Before\n\n[lumarail id=\"2\"]\n\nAfter",
		'post_status'  => 'publish',
	)
);
$content = apply_filters( 'the_content', get_post( $post )->post_content );
lr_check( false !== strpos( $content, file_get_contents( $folder . '2/slider.html' ) ), 'the post shows slider 2 unchanged by paragraph formatting' );
$GLOBALS['wp_query'] = new WP_Query( array( 'p' => $post ) );
wp_dequeue_style( 'lumarail-2' );
lumarail_enqueue_for_queried_posts();
lr_check( wp_style_is( 'lumarail-2' ), 'a post with the shortcode queues the style sheet before the content is shown' );

foreach ( array( '[lumarail id="99"]', '[lumarail id="abc"]', '[lumarail]', '[lumarail id="-1"]', '[lumarail id="1.5"]', '[lumarail id="1abc"]' ) as $code ) {
	lr_check( '' === do_shortcode( $code ), "$code shows nothing" );
}
lr_check( false !== strpos( do_shortcode( '[lumarail 2]' ), 'lumrow2 ' ), 'the id may be given without its name' );
ob_start();
lumarail_slider( 2 );
lumarail_slider( '-2' );
lumarail_slider( array( 2 ) );
lr_check( file_get_contents( $folder . '2/slider.html' ) === ob_get_clean(), 'the template tag prints a slider, and nothing for ids that are none' );

// Slider 3, uploaded as a replacement of the plugin; the same package once more adds nothing.
// Slider 2 poses as installed by an earlier version, which kept the font's name unfilled.
copy( $folder . '2/style.css', $folder . '2/lr-font-%ID%-700.woff2' );
$upgrader = new Plugin_Upgrader( new Automatic_Upgrader_Skin() );
$result   = $upgrader->install( getenv( 'LR_WP_PACKAGE3' ), array( 'overwrite_package' => true ) );
lr_check( true === $result, 'the plugin is replaced by a new package', $upgrader->skin->get_upgrade_messages() );
lumarail_admin_install_pending();
lr_check( is_file( $folder . '2/lr-font-2-700.woff2' ) && ! file_exists( $folder . '2/lr-font-%ID%-700.woff2' ), 'the new plugin gives an installed slider\'s font file the name its style sheet asks for', glob( $folder . '2/lr-*' ) );
lr_check( array( 1, 2, 3 ) === array_keys( lumarail_get_sliders() ), 'the replacement package adds slider 3' );
lr_check( 'Third' === lumarail_get_slider( 3 )['name'], 'slider 3: its own name' );
lr_check_markup( do_shortcode( '[lumarail id="3"]' ), 3, $base, $folder, 'slider 3' );
$upgrader->install( getenv( 'LR_WP_PACKAGE3' ), array( 'overwrite_package' => true ) );
lumarail_admin_install_pending();
lr_check( array( 1, 2, 3 ) === array_keys( lumarail_get_sliders() ), 'the same package is not installed twice' );
lr_check( ! file_exists( WP_PLUGIN_DIR . '/lumarail/install' ), 'the plugin folder is emptied again' );

// Crafted archives, with the zip extension and with the reader WordPress bundles.
$hostile = getenv( 'LR_WP_HOSTILE' );
foreach ( array( true, false ) as $ziparchive ) {
	$reader_name = $ziparchive ? 'ZipArchive' : 'PclZip';
	$use         = function () use ( $ziparchive ) {
		return $ziparchive;
	};
	add_filter( 'lumarail_use_ziparchive', $use );
	$refused = array( 'traversal.zip', 'absolute.zip', 'backslash.zip', 'drive.zip' );
	if ( $ziparchive ) {
		$refused[] = 'symlink.zip';
	}
	foreach ( $refused as $name ) {
		$count  = count( lumarail_get_sliders() );
		$result = lumarail_install_zip( "$hostile/$name" );
		lr_check( is_wp_error( $result ) && 'lumarail_zip_entry' === $result->get_error_code(), "$reader_name: $name is refused", is_wp_error( $result ) ? $result->get_error_message() : $result );
		lr_check( count( lumarail_get_sliders() ) === $count, "$reader_name: $name adds no slider" );
	}
	$result = lumarail_install_zip( "$hostile/not-a-zip.zip" );
	lr_check( is_wp_error( $result ), "$reader_name: a file that is no archive is refused" );
	$result = lumarail_install_zip( "$hostile/no-slider.zip" );
	lr_check( is_wp_error( $result ) && 'lumarail_package' === $result->get_error_code(), "$reader_name: an archive without a slider is refused" );

	$result = lumarail_install_zip( "$hostile/scripts.zip" );
	lr_check( is_int( $result ), "$reader_name: a package with server scripts installs", is_wp_error( $result ) ? $result->get_error_message() : $result );
	if ( is_int( $result ) ) {
		$kept = array();
		$iterator = new RecursiveIteratorIterator( new RecursiveDirectoryIterator( $folder . $result, FilesystemIterator::SKIP_DOTS ) );
		foreach ( $iterator as $path => $info ) {
			$kept[] = substr( $path, strlen( $folder . $result ) + 1 );
		}
		sort( $kept );
		lr_check( array( 'images/a.jpg', 'slider.html', 'style.css' ) === $kept, "$reader_name: only the slider's own kinds of files are copied", $kept );
		lr_check( false !== strpos( file_get_contents( $folder . $result . '/style.css' ), '.lumrow' . $result . ' ' ), "$reader_name: an archive of the install folder alone works too" );
		lumarail_delete_slider( $result );
	}
	remove_filter( 'lumarail_use_ziparchive', $use );
}
$escaped = array();
$iterator = new RecursiveIteratorIterator( new RecursiveDirectoryIterator( getenv( 'LR_WP_ROOT' ), FilesystemIterator::SKIP_DOTS ) );
foreach ( $iterator as $path => $info ) {
	if ( false !== strpos( basename( $path ), 'escaped' ) ) {
		$escaped[] = $path;
	}
}
lr_check( array() === $escaped, 'no file of a crafted archive was written anywhere', $escaped );
lr_check( ! file_exists( '/tmp/lumarail-test-escaped.css' ), 'no file was written at an absolute path' );
lr_check( array() === glob( $folder . '.incoming-*' ), 'no unpacking folder is left after refusals' );

// Admin actions without a valid nonce or without the capability are refused.
$delete_url = function ( $id ) {
	return 'lumarail_delete_' . $id;
};
$_REQUEST = array( 'slider' => '1' );
$_GET     = $_REQUEST;
lr_check( 'die' === lr_admin_action( 'admin_post_lumarail_delete' ), 'deleting without a nonce is refused' );
$_REQUEST['_wpnonce'] = 'not-a-nonce';
lr_check( 'die' === lr_admin_action( 'admin_post_lumarail_delete' ), 'deleting with a wrong nonce is refused' );
$_REQUEST['_wpnonce'] = wp_create_nonce( $delete_url( 2 ) );
lr_check( 'die' === lr_admin_action( 'admin_post_lumarail_delete' ), 'a nonce for another slider is refused' );
wp_set_current_user( $reader );
$_REQUEST['_wpnonce'] = wp_create_nonce( $delete_url( 1 ) );
lr_check( 'die' === lr_admin_action( 'admin_post_lumarail_delete' ) && 403 === $GLOBALS['lr_die_status'], 'deleting without the capability is refused' );
$_REQUEST = array( '_wpnonce' => wp_create_nonce( 'lumarail_upload' ) );
lr_check( 'die' === lr_admin_action( 'admin_post_lumarail_upload' ), 'uploading without the capability is refused' );
wp_set_current_user( $admin );
$_REQUEST = array();
lr_check( 'die' === lr_admin_action( 'admin_post_lumarail_upload' ), 'uploading without a nonce is refused' );
lr_check( is_file( $folder . '1/slider.html' ) && lumarail_get_slider( 1 ), 'the refused actions left slider 1 alone' );

$_REQUEST = array( 'slider' => '1', '_wpnonce' => wp_create_nonce( $delete_url( 1 ) ) );
lumarail_take_notices();
lr_check( 'redirect' === lr_admin_action( 'admin_post_lumarail_delete' ), 'the admin deletes slider 1 with a valid nonce' );
lr_check( null === lumarail_get_slider( 1 ) && ! file_exists( $folder . '1' ), 'slider 1 and its files are gone' );
lr_check( '' === do_shortcode( '[lumarail id="1"]' ), 'the shortcode of a deleted slider shows nothing' );
$_REQUEST = array( '_wpnonce' => wp_create_nonce( 'lumarail_upload' ) );
lr_check( 'redirect' === lr_admin_action( 'admin_post_lumarail_upload' ), 'an upload form sent without a file goes back to the page' );
$notices = lumarail_take_notices();
lr_check( 2 === count( $notices ) && 'error' === $notices[1]['type'], 'the admin is told that no package came', $notices );
$_REQUEST = array();

// The slider page escapes what the package brought.
// Ids 4 and 5 went to the crafted packages, which were deleted again.
$id = lumarail_install_zip( getenv( 'LR_WP_PACKAGE1' ) );
lr_check( 6 === $id, 'ids are not reused: the next slider is 6', $id );
$GLOBALS['hook_suffix'] = 'toplevel_page_lumarail';
set_current_screen( 'toplevel_page_lumarail' );
ob_start();
lumarail_render_admin_page();
$page = ob_get_clean();
lr_check( false !== strpos( $page, 'Sea &amp; &lt;Sky&gt; &quot;2&quot;' ) && false === strpos( $page, '<Sky>' ), 'the slider page escapes the name' );
lr_check( false !== strpos( $page, 'value="[lumarail id=&quot;' . $id . '&quot;]"' ), 'the slider page shows the shortcode' );
lr_check( false !== strpos( $page, 'name="_wpnonce"' ) && false !== strpos( $page, 'name="lumarail_package"' ), 'the upload form carries a nonce' );
lr_check( 1 === preg_match( '/admin-post\.php\?action=lumarail_delete&(amp;|#038;)slider=' . $id . '&(amp;|#038;)_wpnonce=/', $page ), 'the delete link carries a nonce' );
lr_check( false !== strpos( $page, $base . $id . '/tooltips/' ), 'the slider page shows the pictures' );

// The editor button gets the slider list as a safe script value.
$init = apply_filters( 'tiny_mce_before_init', array(), 'content' );
$list = json_decode( $init['lumarail_sliders'], true );
lr_check( array( 2, 3, 6 ) === array_column( (array) $list, 'id' ) && 'Sea & <Sky> "2"' === $list[2]['name'], 'the editor gets the sliders', $init['lumarail_sliders'] );
lr_check( false === strpbrk( $init['lumarail_sliders'], "<>'&" ), 'the slider list cannot end a script block' );
$plugins = apply_filters( 'mce_external_plugins', array() );
lr_check( isset( $plugins['lumarail'] ) && false !== strpos( $plugins['lumarail'], '/lumarail/data/tinymce_plugin.js' ), 'the editor loads the button' );
lr_check( in_array( 'lumarail', apply_filters( 'mce_buttons', array() ), true ), 'the button is on the toolbar' );
wp_set_current_user( $reader );
lr_check( ! isset( apply_filters( 'mce_external_plugins', array() )['lumarail'] ), 'a reader does not get the button' );
wp_set_current_user( $admin );

// Bulk deletion from the list.
$first  = lumarail_install_zip( getenv( 'LR_WP_PACKAGE2' ) );
$second = lumarail_install_zip( getenv( 'LR_WP_PACKAGE3' ) );
$bulk   = array(
	'action' => 'delete',
	'slider' => array( (string) $first, (string) $second ),
);
$_REQUEST = $bulk;
lr_check( 'die' === lr_admin_action( 'lumarail_load_admin_page' ), 'bulk deletion without a nonce is refused' );
wp_set_current_user( $reader );
$_REQUEST = $bulk + array( '_wpnonce' => wp_create_nonce( 'bulk-sliders' ) );
lr_check( 'die' === lr_admin_action( 'lumarail_load_admin_page' ), 'bulk deletion without the capability is refused' );
lr_check( lumarail_get_slider( $first ) && lumarail_get_slider( $second ), 'the refused bulk deletions left the sliders alone' );
wp_set_current_user( $admin );
$_REQUEST = $bulk + array( '_wpnonce' => wp_create_nonce( 'bulk-sliders' ) );
lr_check( 'redirect' === lr_admin_action( 'lumarail_load_admin_page' ), 'the admin deletes two sliders at once' );
lr_check( ! lumarail_get_slider( $first ) && ! lumarail_get_slider( $second ) && lumarail_get_slider( 2 ), 'exactly the chosen sliders are gone' );
$_REQUEST = array();

// A package of an older export names the caption font's files with the id placeholder; they
// are installed under the name the style sheet asks for.
$id = lumarail_install_zip( getenv( 'LR_WP_HOSTILE' ) . '/old-font.zip' );
lr_check( is_int( $id ), 'a package with the id placeholder in file names installs', is_wp_error( $id ) ? $id->get_error_message() : $id );
if ( is_int( $id ) ) {
	$style = (string) file_get_contents( "$folder$id/style.css" );
	lr_check( false !== strpos( $style, "url(\"lr-font-$id-400.woff2\")" ) && is_file( "$folder$id/lr-font-$id-400.woff2" ), 'its font file has the name its style sheet asks for', glob( "$folder$id/*" ) );
	lumarail_delete_slider( $id );
}

deactivate_plugins( 'lumarail/lumarail.php' );
lr_check( ! is_plugin_active( 'lumarail/lumarail.php' ), 'the plugin is deactivated' );
lr_finish();
